#!/usr/bin/python3
"""Fails when a source file includes a header from a level above its own.

    tools/check_layering.py [ROOT]
    tools/check_layering.py --table

Scans every `#include "..."` line under the code folders of ROOT (the repository by default)
and prints one `file:line: ...` message for each upward include. With --table it prints the
level map of the root README instead, made from LEVELS below.
"""

import os
import re
import sys

# The level map, bottom first: each level (a folder or a sub-folder), what lives there, and the
# levels it may include directly; what those may include is allowed too. Naming a folder allows
# every sub-folder of it. A file belongs to the longest level that holds it: a file directly in
# a folder, or in a sub-folder not listed (tests/, fuzz/ or an engine concern not in the map),
# keeps to its folder's row. The root README shows this table; tests/project checks that they
# agree.
LEVELS = [
    ("engine", "files directly in engine/ and any concern not listed here",
     ["engine/core", "engine/io"]),
    ("engine/core", "reference counting, containers, geometry, the log, clock and random source, "
     "the main-thread queue", []),
    ("engine/input", "touches, their dispatch and the keypad", ["engine/core"]),
    ("engine/scene", "scheduler, nodes, actions, the director and the application",
     ["engine/input"]),
    ("engine/io", "file lookups, property lists, user defaults, notifications", ["engine/core"]),
    ("engine/image", "the CPU image and its PNG and JPEG codecs", ["engine/io"]),
    ("engine/audio", "the audio engine interface and the null backend", ["engine/io"]),
    ("engine/net", "the HTTP client and its transports", ["engine/core"]),
    ("engine/gl", "GL state, programs, textures, the quad atlas, the frame and read-back",
     ["engine/scene", "engine/image"]),
    ("engine/render", "sprites, layers, the fade, draw primitives, render textures",
     ["engine/gl"]),
    ("engine/text", "fonts, the FreeType rasteriser, text layout and labels", ["engine/render"]),
    ("app", "the shell's tests and fuzz targets", ["app/shell"]),
    ("app/codecs", "Base64, MD5, JSON, zip archives, image sizes, the image cipher", ["engine"]),
    ("app/base", "configuration, process-wide globals, the platform host interface",
     ["engine"]),
    ("app/utils", "the `TZUtils` toolbox, one base per theme, and the instant actions",
     ["app/base", "app/codecs"]),
    ("app/services", "`Common`, the application services", ["app/utils"]),
    ("app/shell", "the application object, hooks, scene registry, splash, loading and stand-in "
     "scenes", ["app/services"]),
    ("toolkit", "touchable nodes, lists, dialogs, toolbars, layouts and widgets", ["app"]),
    ("paint", "`TZGraphics` (raster and GPU halves as one class), `CommonPaint`, the tests",
     ["paint/brushes"]),
    ("paint/pool", "the worker pool and the row-band rule", ["engine/core"]),
    ("paint/raster", "pixel utilities, flood fills, mask fills; no GL",
     ["paint/pool", "engine/image"]),
    ("paint/gpu", "GPU copies and read-back, sprite shaders, texture visits, shader sources",
     ["paint/raster", "toolkit"]),
    ("paint/pen", "the stamp brush, its tip, the double pen, the stroke point",
     ["paint/gpu"]),
    ("paint/canvas", "the drawing canvas, its undo history, buffers, renders, synthetic touch",
     ["paint/pen"]),
    ("paint/brushes", "the brush presets `PenEx*` and the dual brush", ["paint/canvas"]),
    ("layers", "the layer compositor, masks, the stroke canvas", ["paint"]),
    ("coloring", "the colouring scene and the replay container", ["layers"]),
    ("filters", "filters, text on a layer, GLSL program classes", ["coloring"]),
    ("home", "home screen, settings, the picture library, import", ["filters"]),
    ("online", "the gallery services and the picture viewer", ["home"]),
    ("anim", "the animation maker and the GIF writer", ["online"]),
    ("games", "the mini-games", ["anim"]),
    ("host", "Linux start-up, the headless and window hosts, the desktop stand-ins", ["games"]),
]
# tests/ and bench/ sit beside the levels and may include anything.
FREE_FOLDERS = ["tests", "bench"]

# Unit-test, fuzz and benchmark sub-folders of a code folder may also use the shared test
# harnesses, each counted as a header of the level it builds on.
TEST_SUBFOLDERS = {"tests", "fuzz", "bench"}
TEST_HARNESSES = {
    "tests/harness/": "engine/core",
    "tests/scene_harness/": "engine/scene",
    "tests/gl_harness/": "engine/gl",
}

SOURCE_EXTENSIONS = {".h", ".hh", ".hpp", ".inl", ".c", ".cc", ".cpp", ".cxx"}
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')

DEPS = {name: deps for name, _, deps in LEVELS}
FOLDERS = [name for name in DEPS if "/" not in name]


def reachable(level):
    """The levels `level`'s direct includes lead to, transitively (itself not counted)."""
    found, pending = set(), list(DEPS[level])
    while pending:
        current = pending.pop()
        if current not in found:
            found.add(current)
            pending.extend(DEPS[current])
    return found


def level_of(path):
    """The longest level holding `path` (a file's path relative to the root)."""
    parts = path.split("/")[:-1]
    for length in range(len(parts), 0, -1):
        name = "/".join(parts[:length])
        if name in DEPS:
            return name
    return None


def allowed(mine, theirs):
    """Whether a file of level `mine` may include a header of level `theirs`."""
    if theirs == mine:
        return True
    below = reachable(mine)
    # A named folder allows its sub-folders; the file's own folder does not, its row says.
    return any(theirs == level or theirs.startswith(level + "/") for level in below)


def resolve(root, includer, name):
    """The include target as a path relative to root, or None for a header from elsewhere."""
    beside = os.path.normpath(os.path.join(os.path.dirname(includer), name))
    if not beside.startswith("..") and os.path.isfile(os.path.join(root, beside)):
        return beside.replace(os.sep, "/")
    top = name.split("/", 1)[0]
    if top in FOLDERS or top in FREE_FOLDERS:
        return os.path.normpath(name).replace(os.sep, "/")
    return None


def violation(includer, target):
    """Why `includer` may not include `target`, or None when it may."""
    what = "a header of "
    if target.split("/")[0] in FREE_FOLDERS:
        src = includer.split("/")
        in_tests = any(part in TEST_SUBFOLDERS for part in src[1:-1])
        theirs = next((level for prefix, level in TEST_HARNESSES.items()
                       if target.startswith(prefix)), None)
        if not (in_tests and theirs):
            return "a header of %s/, which only tests and benchmarks may use" % target.split("/")[0]
        what = "a test harness on "
    else:
        theirs = level_of(target)
    mine = level_of(includer)
    if allowed(mine, theirs):
        return None
    return "%s%s/, not beneath %s/" % (what, theirs, mine)


def sources(root):
    for folder in FOLDERS:
        base = os.path.join(root, folder)
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames.sort()
            for filename in sorted(filenames):
                if os.path.splitext(filename)[1] in SOURCE_EXTENSIONS:
                    path = os.path.join(dirpath, filename)
                    yield os.path.relpath(path, root).replace(os.sep, "/")


def check(root):
    """Every upward include under root as `file:line: message` strings."""
    problems = []
    for rel in sources(root):
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as handle:
            for number, line in enumerate(handle, 1):
                match = INCLUDE_RE.match(line)
                if not match:
                    continue
                target = resolve(root, rel, match.group(1))
                if target is None:
                    continue
                reason = violation(rel, target)
                if reason:
                    problems.append('%s:%d: includes "%s", %s' % (rel, number, match.group(1),
                                                                  reason))
    return problems


def table():
    """The level map as the Markdown table of the root README."""
    lines = ["| Level | What lives there | May include |", "| --- | --- | --- |"]
    for name, what, deps in LEVELS:
        may = ", ".join("`%s/`" % dep for dep in deps) or "nothing of ours"
        lines.append("| `%s/` | %s | %s |" % (name, what, may))
    return lines


def main(argv):
    if len(argv) == 2 and argv[1] == "--table":
        print("\n".join(table()))
        return 0
    if len(argv) > 2:
        print("usage: tools/check_layering.py [ROOT | --table]", file=sys.stderr)
        return 2
    root = argv[1] if len(argv) == 2 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    problems = check(root)
    for problem in problems:
        print(problem)
    if problems:
        print("layering: %d upward include(s)" % len(problems))
        return 1
    print("layering: no upward include")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
