"""The layering check itself: a clean fixture tree passes, each planted upward include fails
naming its file and line, and the root README's level map is the check's own table. (The
repository is checked by the ctest "project.layering".)"""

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
    "app/codecs/json.h": '#include "engine/core/object.h"\n',
    "app/base/config.h": '#include "engine/io/file_utils.h"\n',
    "app/utils/tz_utils.h": '#include "app/base/config.h"\n#include "app/codecs/json.h"\n',
    "app/services/common.h": '#include "app/utils/tz_utils.h"\n',
    "app/shell/app_shell.h": '#include "app/services/common.h"\n#include "app/codecs/json.h"\n',
    "paint/pool/pool.h": '#include "engine/core/object.h"\n',
    "paint/raster/fill.h": '#include "paint/pool/pool.h"\n#include "engine/image/image.h"\n',
    "paint/gpu/gpu.h": '#include "paint/raster/fill.h"\n#include "toolkit/dialog.h"\n',
    "paint/pen/pen.h": '#include "paint/gpu/gpu.h"\n#include "app/utils/tz_utils.h"\n',
    "paint/canvas/canvas.h": '#include "paint/pen/pen.h"\n',
    "paint/brushes/brush.h": '#include "paint/canvas/canvas.h"\n#include "paint/pool/pool.h"\n',
    "paint/graphics.h": '#include "paint/gpu/gpu.h"\n#include "paint/brushes/brush.h"\n',
    "paint/tests/fill_test.cpp": '#include "paint/graphics.h"\n#include "app/tests/shell_test.cpp"\n',
    "layers/layer.h": '#include "paint/raster/fill.h"\n#include "paint/graphics.h"\n',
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
    ("app/codecs/bad.cpp", '#include "app/base/config.h"\n', 1),
    ("app/utils/bad.cpp", '#include "app/shell/app_shell.h"\n', 1),
    ("app/services/bad.cpp", '#include "app/services/common.h"\n#include "app/shell/app_shell.h"\n',
     2),
    ("app/base/bad.cpp", '#include "app/utils/tz_utils.h"\n', 1),
    ("app/shell/bad.cpp", '#include "toolkit/dialog.h"\n', 1),
    ("paint/pool/bad.cpp", '#include "paint/raster/fill.h"\n', 1),
    ("paint/raster/bad.cpp", '#include "app/utils/tz_utils.h"\n', 1),
    ("paint/raster/gl.cpp", '#include "engine/gl/texture.h"\n', 1),
    ("paint/pen/bad.cpp", '#include "paint/canvas/canvas.h"\n', 1),
    ("paint/canvas/bad.cpp", '#include "paint/brushes/brush.h"\n', 1),
    ("paint/canvas/top.cpp", '#include "paint/graphics.h"\n', 1),
    ("paint/gpu/bad.cpp", '#include "layers/layer.h"\n', 1),
]


def make_tree(root, files):
    for rel, text in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as handle:
            handle.write(text)


def run_check(*args):
    return subprocess.run([sys.executable, CHECK] + list(args), capture_output=True, text=True)


def readme_level_map():
    """The table lines of the root README's "Level map" section."""
    with open(os.path.join(SOURCE_DIR, "README.md"), encoding="utf-8") as handle:
        lines = handle.read().splitlines()
    start = lines.index("## Level map")
    end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith("## ")), len(lines))
    return [line for line in lines[start:end] if line.startswith("|")]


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

    def test_readme_level_map_is_the_checks_table(self):
        result = run_check("--table")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(readme_level_map(), result.stdout.splitlines(),
                         "README.md's level map differs from tools/check_layering.py's LEVELS: "
                         "paste the output of tools/check_layering.py --table")


if __name__ == "__main__":
    unittest.main()
