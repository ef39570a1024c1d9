"""The project's entry points: every top-level folder explains itself, the README starts with
the two commands, and CI runs the same script developers do."""

import os
import re
import unittest

SOURCE_DIR = os.environ.get("HUELINE_SOURCE_DIR",
                            os.path.dirname(os.path.dirname(os.path.dirname(__file__))))

FOLDERS = [
    "engine", "app", "toolkit", "paint", "layers", "coloring", "filters", "home", "online",
    "anim", "games", "host", "res", "tests", "bench",
]
SCRIPTS = ["tools/setup.sh", "tools/test.sh", "tools/run.sh", "tools/fuzz.sh",
           "tools/shuffled_tests.py", ".ci/run"]


def read(rel):
    with open(os.path.join(SOURCE_DIR, rel), encoding="utf-8") as handle:
        return handle.read()


def code_lines(text):
    """The lines of a shell script that are neither blank nor comments."""
    return [l.strip() for l in text.splitlines() if l.strip() and not l.strip().startswith("#")]


class Skeleton(unittest.TestCase):
    def test_every_folder_has_a_readme(self):
        for folder in FOLDERS:
            with self.subTest(folder):
                self.assertTrue(read(folder + "/README.md").strip(), folder + "/README.md is empty")

    def test_readme_starts_with_the_two_commands(self):
        lines = [l for l in read("README.md").splitlines() if l.strip()]
        self.assertTrue(lines[0].startswith("# "), "README.md must open with its title")
        self.assertTrue(lines[1].startswith("```"), "the commands come right after the title")
        commands = [l.split()[0] for l in lines[2:4]]
        self.assertEqual(commands, ["tools/run.sh", "tools/test.sh"])
        self.assertTrue(lines[4].startswith("```"), "nothing else inside the commands block")

    def test_ci_runs_the_test_script_with_ci_set(self):
        lines = code_lines(read(".ci/run"))
        calls = [l for l in lines if re.search(r"(^|[\s/=])tools/test\.sh\b", l)]
        self.assertEqual(len(calls), 1, lines)
        self.assertIn("CI=true", calls[0])

    def test_scripts_are_executable(self):
        for rel in SCRIPTS:
            with self.subTest(rel):
                self.assertTrue(os.access(os.path.join(SOURCE_DIR, rel), os.X_OK), rel)


if __name__ == "__main__":
    unittest.main()
