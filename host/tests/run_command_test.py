"""The run command and the app's command line as a new user meets them: tools/run.sh hands every
argument to the app (with or without --), a later --script replaces the demo script, --help lists
every option, and a run that cannot do what it was asked exits non-zero with one line before any
frame runs."""

import os
import shutil
import stat
import subprocess
import tempfile
import unittest

from PIL import Image

APP = os.environ["HUELINE_APP"]
SOURCE_DIR = os.environ["HUELINE_SOURCE_DIR"]
RUN_SH = os.path.join(SOURCE_DIR, "tools", "run.sh")


class RunCommand(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.dir)
        self.root = os.path.join(self.dir, "run")

    def run_sh(self, *args):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["HUELINE_APP"] = APP
        return subprocess.run([RUN_SH, *args], capture_output=True, text=True, env=env,
                              timeout=120)

    def app(self, *args, cwd=None):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        return subprocess.run([APP, "--headless", "--root", self.root, *args],
                              capture_output=True, text=True, env=env, timeout=60, cwd=cwd)

    def file(self, name, text):
        path = os.path.join(self.dir, name)
        with open(path, "w") as handle:
            handle.write(text)
        return path

    def test_options_reach_the_app_with_or_without_a_double_dash(self):
        script = self.file("one.txt", "frames 1\nshot one\n")
        for lead in ([], ["--"]):
            with self.subTest(lead=lead):
                shots = os.path.join(self.dir, "shots%d" % len(lead))
                result = self.run_sh(*lead, "--headless", "--frame", "540x960", "--lang", "zh",
                                     "--root", self.root, "--shots", shots, "--script", script)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                # The later --script replaced the demo: one shot, none of the demo's.
                self.assertEqual(os.listdir(shots), ["one.png"])
                with Image.open(os.path.join(shots, "one.png")) as image:
                    self.assertEqual(image.size, (540, 960))
                self.assertIn("app: ran 1 frames with the GL renderer", result.stdout)

    def test_an_unknown_option_stops_the_run_with_the_usage_line(self):
        result = self.run_sh("--root", self.root, "--colour", "red")
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stderr.splitlines()[0], "app: unknown option --colour")
        self.assertTrue(result.stderr.splitlines()[1].startswith("usage: app "), result.stderr)
        self.assertFalse(os.path.exists(self.root))
        result = self.run_sh("--root", self.root, "--lang", "klingon")
        self.assertEqual(result.returncode, 2)
        self.assertIn("app: bad value for --lang: 'klingon'", result.stderr)

    def test_help_lists_every_option_languages_and_script_commands(self):
        result = self.run_sh("--help")
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.splitlines()
        self.assertTrue(lines[0].startswith("usage: app "))
        usage_options = [word.strip("[]") for word in lines[0].split() if word.startswith("[--")]
        for option in usage_options:
            self.assertTrue(any(line.startswith("  " + option + " ") for line in lines), option)
        for option in ("--lang", "--headless", "--window", "--frame", "--script", "--shots",
                       "--seed"):
            self.assertIn(option, usage_options)
        self.assertIn("ja 8", result.stdout)
        for command in ("frames N", "wait SECONDS", "tap X Y", "drag X1 Y1 X2 Y2 SECONDS",
                        "back", "background SECONDS", "shot NAME"):
            self.assertTrue(any(line.startswith("  " + command + " ") for line in lines), command)

    def test_each_run_holds_its_own_shots_only(self):
        shots = os.path.join(self.root, "shots")
        os.makedirs(shots)
        for name in ("old.png", "notes.txt"):
            self.file(os.path.join(shots, name), "from before")
        os.mkdir(os.path.join(shots, "kept.png"))
        result = self.app("--script", self.file("s.txt", "frames 1\nshot new\n"))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(sorted(os.listdir(shots)), ["kept.png", "new.png", "notes.txt"])
        # A folder named with --shots is the user's: nothing in it is cleared.
        mine = os.path.join(self.dir, "mine")
        os.mkdir(mine)
        self.file(os.path.join(mine, "picture.png"), "the user's")
        result = self.app("--shots", mine, "--frames", "1")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(os.listdir(mine), ["picture.png"])

    def test_what_cannot_be_done_fails_before_any_frame(self):
        not_a_folder = self.file("plain", "x")
        damaged = self.file("damaged.plist", "<plist><dict><key>a</key>")
        array = self.file("array.plist", "<plist version=\"1.0\"><array/></plist>")
        unreadable = self.file("unreadable.plist", "<plist><dict/></plist>")
        os.chmod(unreadable, 0)
        cases = [
            (["--shots", os.path.join(not_a_folder, "sub")], 1,
             "app: cannot create the shots folder %s/sub: Not a directory" % not_a_folder),
            (["--shots", "/proc/self"], 1, "app: cannot write into the shots folder /proc/self: "),
            (["--script", self.dir], 2, "app: cannot read the script %s: it is a folder" % self.dir),
            (["--script", os.path.join(self.dir, "none.txt")], 2,
             "app: cannot read the script %s/none.txt: No such file or directory" % self.dir),
            (["--config", os.path.join(self.dir, "none.plist")], 1,
             "app: cannot use the configuration %s/none.plist: No such file or directory"
             % self.dir),
            (["--config", damaged], 1,
             "app: cannot use the configuration %s: not a property list (" % damaged),
            (["--config", array], 1,
             "app: cannot use the configuration %s: its root is an array, not a dictionary"
             % array),
            (["--config", self.dir], 1,
             "app: cannot use the configuration %s: it is a folder" % self.dir),
        ]
        if os.geteuid() != 0:
            cases.append((["--config", unreadable], 1,
                          "app: cannot use the configuration %s: Permission denied" % unreadable))
        for args, code, line in cases:
            with self.subTest(args=args):
                result = self.app(*args, "--frames", "1")
                self.assertEqual(result.returncode, code, result.stdout + result.stderr)
                self.assertTrue(result.stderr.startswith(line), result.stderr)
                self.assertEqual(result.stderr.count("\n"), 2 if code == 2 else 1, result.stderr)
                self.assertNotIn("app: ran", result.stdout)
        os.chmod(unreadable, stat.S_IRUSR)

    def test_a_relative_configuration_path_is_where_the_user_is(self):
        self.file("mine.plist", "<plist version=\"1.0\"><dict/></plist>")
        result = self.app("--config", "mine.plist", "--frames", "1", cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main()
