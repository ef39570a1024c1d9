"""The layering check itself: a clean fixture tree passes and each planted upward include fails
naming its file and line. (The repository is checked by the ctest "project.layering".)"""

import os
import subprocess
import sys
import tempfile
import unittest

SOURCE_DIR = os.environ.get("HUELINE_SOURCE_DIR",
                            os.path.dirname(os.path.dirname(os.path.dirname(__file__))))
CHECK = os.path.join(SOURCE_DIR, "tools", "check_layering.py")

# Includes every rule allows: downward, within a concern, relative, external, the harness from
# a unit-test folder, anything from tests/ and bench/.
CLEAN_TREE = {
    "engine/core/object.h": "#pragma once\n",
    "engine/core/tests/object_test.cpp": '#include "tests/harness/harness.h"\n'
                                         '#include "engine/core/object.h"\n',
    "engine/input/touch.h": '#include "engine/core/object.h"\n',
    "engine/input/touch.cpp": '#include "touch.h"\n#include <vector>\n',
    "engine/scene/node.h": '#include "engine/input/touch.h"\n#include "engine/core/object.h"\n',
    "engine/io/file_utils.h": '#include "engine/core/object.h"\n',
    "engine/image/image.h": '#include "engine/io/file_utils.h"\n',
    "engine/audio/audio.h": '#include "engine/io/file_utils.h"\n',
    "engine/net/http.h": '#include "engine/core/object.h"\n',
    "engine/misc/program.h": '#include "engine/io/file_utils.h"\n#include "engine/core/object.h"\n',
    "app/shell.h": '#include "engine/scene/node.h"\n#include "gtest/gtest.h"\n',
    "toolkit/dialog.h": '#include "app/shell.h"\n',
    "games/menu.h": '#include "toolkit/dialog.h"\n',
    "host/main.cpp": '#include "games/menu.h"\n#include "engine/image/image.h"\n',
    "host/tests/main_test.cpp": '#include "tests/harness/harness.h"\n',
    "engine/scene/tests/node_test.cpp": '#include "tests/scene_harness/scene_harness.h"\n',
    "app/tests/shell_test.cpp": '#include "tests/scene_harness/scene_harness.h"\n',
    "tests/harness/harness.h": '#include "host/main.cpp"\n',
    "bench/image_bench.cpp": '#include "host/main.cpp"\n',
}

# (planted file, its text, the line of the upward include)
UPWARD = [
    ("engine/core/bad.h", '#pragma once\n\n#include "engine/scene/node.h"\n', 3),
    ("engine/input/bad.cpp", '#include "engine/scene/node.h"\n', 1),
    ("engine/io/bad.cpp", '#include "engine/core/object.h"\n#include "engine/image/image.h"\n', 2),
    ("engine/audio/bad.cpp", '#include "engine/image/image.h"\n', 1),
    ("engine/net/bad.cpp", '#include "engine/io/file_utils.h"\n', 1),
    ("engine/misc/bad.cpp", '#include "engine/scene/node.h"\n', 1),
    ("engine/input/relative.cpp", '#include "../scene/node.h"\n', 1),
    ("app/bad.cpp", '  #  include "toolkit/dialog.h"\n', 1),
    ("engine/bad.h", '#include "app/shell.h"\n', 1),
    ("games/bad.cpp", '#include "host/main.cpp"\n', 1),
    ("engine/core/log.cpp", '#include "tests/harness/harness.h"\n', 1),
    ("toolkit/tests/t.cpp", '#include "bench/image_bench.cpp"\n', 1),
    ("engine/input/tests/t.cpp", '#include "tests/scene_harness/scene_harness.h"\n', 1),
    ("engine/io/tests/t.cpp", '#include "tests/fixtures/unknown.h"\n', 1),
    ("engine/scene/node.cpp", '#include "tests/scene_harness/scene_harness.h"\n', 1),
]


def make_tree(root, files):
    for rel, text in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as handle:
            handle.write(text)


def run_check(root):
    return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)


class LayeringCheck(unittest.TestCase):
    def test_clean_tree_passes(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, CLEAN_TREE)
            result = run_check(root)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_planted_upward_include_fails_naming_file_and_line(self):
        for rel, text, line in UPWARD:
            with self.subTest(rel), tempfile.TemporaryDirectory() as root:
                make_tree(root, dict(CLEAN_TREE, **{rel: text}))
                result = run_check(root)
                self.assertEqual(result.returncode, 1, result.stdout)
                problems = [l for l in result.stdout.splitlines() if not l.startswith("layering:")]
                self.assertEqual(len(problems), 1, result.stdout)
                self.assertTrue(problems[0].startswith("%s:%d: " % (rel, line)), problems[0])


if __name__ == "__main__":
    unittest.main()
