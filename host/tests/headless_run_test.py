"""The app binary as tools/run.sh starts it, on a machine without a display: it builds its run
folder, plays the demo script with the null renderer, says so, and exits 0; bad options and
scripts exit 2 with the usage line or the script's line number."""

import os
import shutil
import subprocess
import tempfile
import unittest

APP = os.environ["HUELINE_APP"]
SOURCE_DIR = os.environ["HUELINE_SOURCE_DIR"]
BUILD_DIR = os.environ["HUELINE_BUILD_DIR"]
DEMO = os.path.join(SOURCE_DIR, "host", "scripts", "demo.txt")
RUN_FOLDERS = ["res", "data", "tmp", "caches", "album", "shared", "host"]


class HeadlessRun(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.dir)
        self.root = os.path.join(self.dir, "run")

    def app(self, *args):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        return subprocess.run([APP, *args], capture_output=True, text=True, env=env, timeout=60)

    def script(self, text):
        path = os.path.join(self.dir, "script.txt")
        with open(path, "w") as handle:
            handle.write(text)
        return path

    def test_demo_script_runs_with_the_null_renderer(self):
        result = self.app("--root", self.root, "--headless", "--script", DEMO)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        lines = result.stdout.splitlines()
        self.assertIn("app: shot home: no screenshot written to %s/shots/home.png, nothing is "
                      "drawn yet (null renderer)" % self.root, lines)
        self.assertRegex(lines[-1], r"^app: ran \d+ frames with the null renderer: nothing is "
                                    r"drawn yet and no screenshot was written$")
        for folder in RUN_FOLDERS:
            self.assertTrue(os.path.isdir(os.path.join(self.root, folder)), folder)
        self.assertEqual(os.path.realpath(os.path.join(self.root, "res")),
                         os.path.realpath(os.path.join(BUILD_DIR, "res")))
        self.assertTrue(os.path.isfile(os.path.join(self.root, "res", "nil.png")))
        # The script's input reached the scene through the dispatcher.
        self.assertIn("placeholder: touch 0 began at (384.0, 512.0)", result.stderr)
        self.assertIn("placeholder: back key", result.stderr)

    def test_a_second_run_reuses_the_run_folder(self):
        for _ in range(2):
            result = self.app("--root", self.root, "--headless", "--frames", "2")
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertIn("app: ran 2 frames with the null renderer", result.stdout)

    def test_bad_command_lines_exit_2_with_the_usage_line(self):
        for args in (["--window"], ["--frames"], ["--frame", "wide"], ["extra"],
                     ["--lang", "klingon"]):
            with self.subTest(args=args):
                result = self.app("--root", self.root, *args)
                self.assertEqual(result.returncode, 2)
                self.assertTrue(result.stderr.splitlines()[-1].startswith("usage: app "),
                                result.stderr)
        self.assertFalse(os.path.exists(self.root))

    def test_unknown_script_command_exits_2_naming_its_line(self):
        path = self.script("# two good lines\nframes 1\nzoom 2\n")
        result = self.app("--root", self.root, "--headless", "--script", path)
        self.assertEqual(result.returncode, 2)
        self.assertIn(path + ": line 3: unknown command 'zoom'", result.stderr)

    def test_help_exits_0(self):
        result = self.app("--help")
        self.assertEqual(result.returncode, 0)
        self.assertTrue(result.stdout.startswith("usage: app "))


if __name__ == "__main__":
    unittest.main()
