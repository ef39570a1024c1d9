#!/usr/bin/python3
"""Fails when a source file includes a header from a layer above its own.

    tools/check_layering.py [ROOT]

Scans every `#include "..."` line under the code folders of ROOT (the repository by default)
and prints one `file:line: ...` message for each upward include.
"""

import os
import re
import sys

# The code folders, bottom first. A file may include headers from its own folder and from the
# folders before it in this list. tests/ and bench/ sit beside them and may include anything.
FOLDERS = [
    "engine", "app", "toolkit", "paint", "layers", "coloring", "filters", "home", "online",
    "anim", "games", "host",
]
FREE_FOLDERS = ["tests", "bench"]

# The concerns inside engine/, each with the concerns it may include directly; what those may
# include is allowed too. A concern missing from the table gets DEFAULT_ENGINE_DEPS.
ENGINE_DEPS = {
    "core": [],
    "input": ["core"],
    "scene": ["input"],
    "io": ["core"],
    "image": ["io"],
    "audio": ["io"],
    "net": ["core"],
    "gl": ["scene", "image"],
    "render": ["gl"],
    "text": ["render"],
}
DEFAULT_ENGINE_DEPS = ["core", "io"]

# Unit-test, fuzz and benchmark sub-folders of a code folder may also use the shared test
# harnesses, each counted as a header of the folder it builds on.
TEST_SUBFOLDERS = {"tests", "fuzz", "bench"}
TEST_HARNESSES = {
    "tests/harness/": "engine/core",
    "tests/scene_harness/": "engine/scene",
    "tests/gl_harness/": "engine/gl",
}

SOURCE_EXTENSIONS = {".h", ".hh", ".hpp", ".inl", ".c", ".cc", ".cpp", ".cxx"}
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def engine_allowed(concern):
    """The engine concerns `concern` may include, itself among them."""
    allowed, pending = set(), [concern]
    while pending:
        current = pending.pop()
        if current in allowed:
            continue
        allowed.add(current)
        pending.extend(ENGINE_DEPS.get(current, DEFAULT_ENGINE_DEPS))
    return allowed


def engine_concern(parts):
    # A file directly under engine/ belongs to no concern and is held to the default rule.
    return parts[1] if len(parts) > 2 else ""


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
    src = includer.split("/")
    dst = target.split("/")
    what = "a header of "
    if dst[0] in FREE_FOLDERS:
        in_tests = any(part in TEST_SUBFOLDERS for part in src[1:-1])
        level = next((level for prefix, level in TEST_HARNESSES.items()
                      if target.startswith(prefix)), None)
        if not (in_tests and level):
            return "a header of %s/, which only tests and benchmarks may use" % dst[0]
        dst = level.split("/") + ["harness.h"]
        what = "a test harness on "
    rank_src, rank_dst = FOLDERS.index(src[0]), FOLDERS.index(dst[0])
    if rank_dst > rank_src:
        return "%s%s/, above %s/" % (what, dst[0], src[0])
    if src[0] == "engine" and dst[0] == "engine":
        mine, theirs = engine_concern(src), engine_concern(dst)
        if theirs and theirs not in engine_allowed(mine):
            return "%sengine/%s/, not beneath engine/%s/" % (what, theirs, mine)
    return None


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


def main(argv):
    if len(argv) > 2:
        print("usage: tools/check_layering.py [ROOT]", file=sys.stderr)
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
