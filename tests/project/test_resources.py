"""The resource generator on fixture folders, and the packaged resource folder of the build."""

import os
import plistlib
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

SOURCE_DIR = os.environ.get("HUELINE_SOURCE_DIR",
                            os.path.dirname(os.path.dirname(os.path.dirname(__file__))))
BUILD_DIR = os.environ["HUELINE_BUILD_DIR"]
GENERATOR = os.path.join(SOURCE_DIR, "tools", "build_resources.py")

SVG = ('<svg xmlns="http://www.w3.org/2000/svg" width="%s" height="%s">'
       '<rect width="100%%" height="100%%" fill="#ff0000"/></svg>')
PLIST = plistlib.dumps({"name": "fixture", "count": 3})

CLEAN = {
    "icons/dot.svg": (SVG % (5, 3)).encode(),
    "icons/px.svg": (SVG % ("4px", "6px")).encode(),
    "data/sample.plist": PLIST,
    "notes/words.txt": b"copied as it is\n",
    "README.md": b"# not a resource\n",
    "CMakeLists.txt": b"# not a resource\n",
    ".hidden": b"not a resource\n",
}
EXPECTED = {"icons/dot.png", "icons/px.png", "data/sample.plist", "notes/words.txt"}

# (source, bytes): each, added to the clean fixture, fails the run naming itself.
BROKEN = [
    ("broken.svg", b'<svg xmlns="http://www.w3.org/2000/svg" width="2" height="2"><rect'),
    ("unsized.svg", b'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 2 2"/>'),
    ("percent.svg", (SVG % ("50%", 2)).encode()),
    ("notsvg.svg", b'<html width="2" height="2"/>'),
    ("sub/broken.plist", b'<?xml version="1.0"?><plist version="1.0"><dict><key>a</key>'),
]


def write_tree(root, files):
    for rel, data in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as handle:
            handle.write(data)


def listing(root):
    found = set()
    for dirpath, _, filenames in os.walk(root):
        for filename in filenames:
            found.add(os.path.relpath(os.path.join(dirpath, filename), root))
    return found


class Generator(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.dir)
        self.src = os.path.join(self.dir, "src")
        self.out = os.path.join(self.dir, "out")
        self.manifest = os.path.join(self.dir, "manifest")
        write_tree(self.src, CLEAN)

    def generate(self, *extra, env=None):
        return subprocess.run([sys.executable, GENERATOR, self.src, self.out,
                               "--manifest", self.manifest, *extra],
                              capture_output=True, text=True, env=env)

    def fake_program(self, name, script):
        path = os.path.join(self.dir, "bin", name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as handle:
            handle.write("#!/bin/sh\n" + script)
        os.chmod(path, os.stat(path).st_mode | stat.S_IEXEC)
        return path

    def test_clean_sources_become_the_packaged_folder(self):
        result = self.generate()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(listing(self.out), EXPECTED)
        for rel, size in [("icons/dot.png", (5, 3)), ("icons/px.png", (4, 6))]:
            with Image.open(os.path.join(self.out, rel)) as image:
                self.assertEqual(image.format, "PNG")
                self.assertEqual(image.size, size)
                self.assertEqual(image.convert("RGBA").getpixel((1, 1)), (255, 0, 0, 255))
        for rel in ["data/sample.plist", "notes/words.txt"]:
            with open(os.path.join(self.out, rel), "rb") as handle:
                self.assertEqual(handle.read(), CLEAN[rel])

    def test_a_failing_source_fails_the_run_naming_the_file(self):
        for rel, data in BROKEN:
            with self.subTest(rel):
                write_tree(self.src, {rel: data})
                result = self.generate()
                os.remove(os.path.join(self.src, rel))
                self.assertEqual(result.returncode, 1)
                self.assertIn(os.path.join(self.src, rel) + ":", result.stderr)
                named = [l for l in result.stderr.splitlines() if l.startswith("resources: ")]
                self.assertEqual(len(named), 1, result.stderr)
                # The failure leaves no output of its own and the other sources are built.
                self.assertEqual(listing(self.out), EXPECTED)

    def test_a_fixed_or_changed_source_is_rebuilt(self):
        write_tree(self.src, {"icons/dot.svg": BROKEN[0][1]})
        self.assertEqual(self.generate().returncode, 1)
        write_tree(self.src, {"icons/dot.svg": (SVG % (7, 2)).encode()})
        self.assertEqual(self.generate().returncode, 0)
        with Image.open(os.path.join(self.out, "icons/dot.png")) as image:
            self.assertEqual(image.size, (7, 2))

    def test_outputs_of_removed_sources_are_removed(self):
        self.assertEqual(self.generate().returncode, 0)
        write_tree(self.out, {"placed-by-hand.txt": b"not ours\n"})
        os.remove(os.path.join(self.src, "icons/dot.svg"))
        self.assertEqual(self.generate().returncode, 0)
        self.assertEqual(listing(self.out),
                         EXPECTED - {"icons/dot.png"} | {"placed-by-hand.txt"})

    def test_a_failing_rasteriser_names_the_svg(self):
        self.fake_program("rsvg-convert", "echo 'cannot render' >&2; exit 1\n")
        env = dict(os.environ, PATH=os.path.join(self.dir, "bin") + ":" + os.environ["PATH"])
        result = self.generate(env=env)
        self.assertEqual(result.returncode, 1)
        self.assertIn(os.path.join(self.src, "icons/dot.svg") + ": rsvg-convert failed:",
                      result.stderr)
        self.assertIn("cannot render", result.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.out, "icons/dot.png")))
        self.assertFalse(os.path.exists(os.path.join(self.out, "icons/dot.png.part")))

    def test_plist_checker_is_run_on_every_plist(self):
        checker = self.fake_program(
            "checker", "! grep -q REJECT \"$1\" || { echo rejected >&2; exit 1; }\n")
        self.assertEqual(self.generate("--plist-checker", checker).returncode, 0)
        write_tree(self.src, {"data/bad.plist": plistlib.dumps({"REJECT": 1})})
        result = self.generate("--plist-checker", checker)
        self.assertEqual(result.returncode, 1)
        self.assertIn(os.path.join(self.src, "data/bad.plist") + ": ", result.stderr)
        self.assertIn("rejected", result.stderr)


class PackagedResources(unittest.TestCase):
    """What the build made from res/."""

    def path(self, rel):
        return os.path.join(BUILD_DIR, "res", rel)

    def test_nil_png_is_a_transparent_2x2_at_the_root_only(self):
        with Image.open(self.path("nil.png")) as image:
            self.assertEqual(image.size, (2, 2))
            self.assertEqual(image.convert("RGBA").getextrema()[3], (0, 0))
        for shadow in ["cn", "ja"]:
            self.assertFalse(os.path.exists(self.path(shadow + "/nil.png")))

    def test_about_plist_reads(self):
        with open(self.path("app/about.plist"), "rb") as handle:
            about = plistlib.load(handle)
        self.assertEqual(about["name"], "Hueline")


if __name__ == "__main__":
    unittest.main()
