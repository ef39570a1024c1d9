"""The app binary as tools/run.sh starts it, on a machine without a display: it builds its run
folder, plays the demo script on a headless GL context, writes its screenshots as PNG files and
prints their paths, and exits 0; without EGL it says so and runs with the null renderer; bad
options and scripts exit 2 with the usage line or the script's line number."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

from PIL import Image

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

    def app(self, *args, env=None):
        clean = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        clean.update(env or {})
        return subprocess.run([APP, *args], capture_output=True, text=True, env=clean, timeout=60)

    def script(self, text):
        path = os.path.join(self.dir, "script.txt")
        with open(path, "w") as handle:
            handle.write(text)
        return path

    def test_demo_script_writes_real_screenshots(self):
        result = self.app("--root", self.root, "--headless", "--script", DEMO)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        lines = result.stdout.splitlines()
        shot = os.path.join(self.root, "shots", "home.png")
        self.assertIn("app: shot home: " + shot, lines)
        with open(DEMO) as script:
            shots = sum(1 for line in script if line.split()[:1] == ["shot"])
        self.assertRegex(lines[-1], r"^app: ran \d+ frames with the GL renderer \(OpenGL ES "
                                    r"[^)]*\), %d screenshots written$" % shots)
        with Image.open(shot) as image:
            self.assertEqual(image.format, "PNG")
            self.assertEqual(image.mode, "RGBA")
            self.assertEqual(image.size, (768, 1024))
            rgb = image.convert("RGB")
            # The home scene's stand-in: its colour, and its number in white in the middle.
            self.assertEqual(rgb.getpixel((384, 1000)), (217, 87, 87))
            self.assertEqual(rgb.getpixel((20, 10)), (217, 87, 87))
            middle = rgb.crop((284, 412, 484, 612)).getcolors(maxcolors=1 << 16)
            self.assertTrue(any(color == (255, 255, 255) for _, color in middle))
        for folder in RUN_FOLDERS:
            self.assertTrue(os.path.isdir(os.path.join(self.root, folder)), folder)
        self.assertEqual(os.path.realpath(os.path.join(self.root, "res")),
                         os.path.realpath(os.path.join(BUILD_DIR, "res")))
        self.assertTrue(os.path.isfile(os.path.join(self.root, "res", "nil.png")))
        # The script's taps and back key reached the scenes through the dispatcher: each
        # switched scenes, as did its one switch by number.
        with open(os.path.join(self.root, "host", "requests.log")) as log:
            self.assertEqual(log.read().count('fire 1004 ""\n'), 17)

    def test_screenshots_have_the_frame_size(self):
        shots = os.path.join(self.dir, "shots")
        path = self.script("frames 2\nshot a\nframes 70\nshot b\n")
        result = self.app("--root", self.root, "--headless", "--script", path, "--frame",
                          "1080x1920", "--shots", shots)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        printed = re.findall(r"^app: shot (\w+): (.*)$", result.stdout, re.M)
        self.assertEqual(printed, [("a", os.path.join(shots, "a.png")),
                                   ("b", os.path.join(shots, "b.png"))])
        frames = []
        for _, shot in printed:
            with Image.open(shot) as image:
                self.assertEqual(image.size, (1080, 1920))
                frames.append(image.convert("RGB").tobytes())
        # The splash gave way to the home scene between the two shots.
        self.assertNotEqual(frames[0], frames[1])

    def test_without_egl_it_runs_with_the_null_renderer(self):
        # No EGL vendor library: the display cannot be opened.
        result = self.app("--root", self.root, "--headless", "--script", DEMO,
                          env={"__EGL_VENDOR_LIBRARY_FILENAMES": os.path.join(self.dir, "none")})
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertRegex(result.stderr, r"(?m)^app: no headless GL context \(.+\); running "
                                        r"with the null renderer")
        lines = result.stdout.splitlines()
        self.assertIn("app: shot home: no screenshot written to %s/shots/home.png, nothing is "
                      "drawn (null renderer)" % self.root, lines)
        self.assertRegex(lines[-1], r"^app: ran \d+ frames with the null renderer: nothing is "
                                    r"drawn and no screenshot was written$")
        self.assertFalse(os.path.exists(os.path.join(self.root, "shots")))
        self.assertIn("device arch-abi: x86_64", result.stdout + result.stderr)

    def test_a_second_run_reuses_the_run_folder(self):
        for _ in range(2):
            result = self.app("--root", self.root, "--headless", "--frames", "2")
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertIn("app: ran 2 frames with the GL renderer", result.stdout)

    def test_bad_command_lines_exit_2_with_the_usage_line(self):
        for args in (["--window", "--headless"], ["--frames"], ["--frame", "wide"], ["extra"],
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
