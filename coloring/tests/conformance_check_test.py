"""The check of the conformance units (services_conformance.cpp for the application shell and
the painting engine, toolkit_conformance.cpp for the node toolkit): compiled as they stand they
pass; compiled against a copy of one header with one declared operation, global or field taken
out, the unit that calls it fails, and the error names what was taken out."""

import os
import shutil
import subprocess
import tempfile
import unittest

CXX = os.environ["HUELINE_CXX"]
SOURCE_DIR = os.environ["HUELINE_SOURCE_DIR"]
SERVICES = "services_conformance.cpp"
TOOLKIT = "toolkit_conformance.cpp"
UNITS = (SERVICES, TOOLKIT)

# (unit, header, the one line taken out, the name the error must give)
CASES = [
    (SERVICES, "app/utils/tz_utils_files.h",
     "    static bool fileExists(const std::string& path);\n", "fileExists"),
    (SERVICES, "app/base/app_globals.h", "extern bool s_isJap;\n", "s_isJap"),
    (SERVICES, "toolkit/bars/common_toolkit.h", "    static TZSprite* createBottomToolbarBgSprite();\n",
     "createBottomToolbarBgSprite"),
    (SERVICES, "paint/brushes/pen_ex_salix_leaf.h", "    static bool s_antiAliasWhenBlur1;\n",
     "s_antiAliasWhenBlur1"),
    (SERVICES, "paint/canvas/tz_canvas_history.h", "    bool redo();\n", "redo"),
    (TOOLKIT, "toolkit/base/tz_base.h", "    bool anchorBetweenFingers = false;\n",
     "anchorBetweenFingers"),
]


def include_flags():
    """The include folders of the colouring tests, each once; the system folder stays implicit
    so the standard library's own include order holds."""
    flags, seen = [], set()
    with open(os.environ["HUELINE_CONFORMANCE_FLAGS"]) as rsp:
        for flag in rsp.read().split():
            if flag in seen or flag == "-I/usr/include":
                continue
            seen.add(flag)
            flags.append(flag)
    return flags


def compile_against(override_dir, unit):
    """Compiles the unit with `override_dir` searched before the sources."""
    source = os.path.join(SOURCE_DIR, "coloring", "tests", unit)
    command = [CXX, "-fsyntax-only", "-I" + override_dir] + include_flags() + [source]
    return subprocess.run(command, capture_output=True, text=True, timeout=240)


class ConformanceCheck(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.dir)

    def test_compiles_against_the_headers_as_they_are(self):
        for unit in UNITS:
            with self.subTest(unit=unit):
                result = compile_against(self.dir, unit)
                self.assertEqual(result.returncode, 0, result.stderr)

    def test_an_operation_taken_out_fails_with_its_name(self):
        for unit, header, line, name in CASES:
            with self.subTest(header=header, name=name):
                override = os.path.join(self.dir, name)
                copy = os.path.join(override, header)
                os.makedirs(os.path.dirname(copy))
                with open(os.path.join(SOURCE_DIR, header)) as source:
                    text = source.read()
                self.assertEqual(text.count(line), 1, line)
                with open(copy, "w") as doctored:
                    doctored.write(text.replace(line, ""))
                result = compile_against(override, unit)
                self.assertNotEqual(result.returncode, 0, name)
                errors = [l for l in result.stderr.splitlines() if "error:" in l]
                self.assertTrue(errors, result.stderr)
                self.assertIn(name, errors[0], "\n".join(errors))


if __name__ == "__main__":
    unittest.main()
