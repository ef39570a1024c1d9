"""tools/setup.sh against fake dpkg-query, apt-get, sudo and id: it installs exactly what is
missing, through one apt-get update, and runs no apt-get at all when nothing is."""

import os
import shutil
import stat
import subprocess
import tempfile
import unittest

SOURCE_DIR = os.environ.get("HUELINE_SOURCE_DIR",
                            os.path.dirname(os.path.dirname(os.path.dirname(__file__))))
SETUP = os.path.join(SOURCE_DIR, "tools", "setup.sh")

# Comments, blank lines and trailing blanks as the real list has them.
PACKAGE_LIST = """# Build
cmake
ninja-build   # the generator

# Images
libpng-dev
"""
WANTED = ["cmake", "ninja-build", "libpng-dev"]

# Real programs the script needs besides the fakes; PATH holds only these, so a sudo or
# apt-get of the machine can never be reached.
REAL_TOOLS = ["bash", "env", "sed", "grep", "dirname"]

FAKES = {
    # Answers from the "installed" file of the state folder.
    "dpkg-query": """#!/bin/sh
for pkg; do :; done
if grep -qx -- "$pkg" "$FAKE_STATE/installed"; then
  printf 'install ok installed'
else
  echo "dpkg-query: no packages found matching $pkg" >&2
  exit 1
fi
""",
    # Records each call with the front-end setting it saw; "install" marks packages installed.
    "apt-get": """#!/bin/sh
echo "${FAKE_VIA:-direct} DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-} $*" >> "$FAKE_STATE/apt.log"
if [ "$1" = install ]; then
  for arg; do
    case "$arg" in -*|install) ;; *) echo "$arg" >> "$FAKE_STATE/installed" ;; esac
  done
fi
""",
    # Like the real one, it starts the command with a reset environment.
    "sudo": """#!/bin/sh
exec /usr/bin/env -i PATH="$PATH" FAKE_STATE="$FAKE_STATE" FAKE_VIA=sudo "$@"
""",
    "id": """#!/bin/sh
echo "$FAKE_UID"
""",
}


class FakeMachine:
    def __init__(self, installed, uid=0, with_sudo=True):
        self.dir = tempfile.mkdtemp()
        self.bin = os.path.join(self.dir, "bin")
        os.mkdir(self.bin)
        for tool in REAL_TOOLS:
            os.symlink(shutil.which(tool), os.path.join(self.bin, tool))
        for name, text in FAKES.items():
            if name == "sudo" and not with_sudo:
                continue
            path = os.path.join(self.bin, name)
            with open(path, "w") as handle:
                handle.write(text)
            os.chmod(path, os.stat(path).st_mode | stat.S_IEXEC)
        self.list = os.path.join(self.dir, "packages.txt")
        with open(self.list, "w") as handle:
            handle.write(PACKAGE_LIST)
        with open(os.path.join(self.dir, "installed"), "w") as handle:
            handle.writelines(pkg + "\n" for pkg in installed)
        self.uid = uid

    def run(self, *args):
        env = {
            "PATH": self.bin,
            "HOME": self.dir,
            "HUELINE_PACKAGE_LIST": self.list,
            "FAKE_STATE": self.dir,
            "FAKE_UID": str(self.uid),
        }
        return subprocess.run([SETUP, *args], env=env, capture_output=True, text=True)

    def apt_calls(self):
        try:
            with open(os.path.join(self.dir, "apt.log")) as handle:
                return handle.read().splitlines()
        except FileNotFoundError:
            return []

    def close(self):
        shutil.rmtree(self.dir)


class Setup(unittest.TestCase):
    def machine(self, **kwargs):
        machine = FakeMachine(**kwargs)
        self.addCleanup(machine.close)
        return machine

    def test_installs_exactly_the_missing_package_then_nothing_the_second_time(self):
        for uid, via in [(0, "direct"), (1000, "sudo")]:
            with self.subTest(uid=uid):
                machine = self.machine(installed=["cmake", "libpng-dev"], uid=uid)
                first = machine.run()
                self.assertEqual(first.returncode, 0, first.stdout + first.stderr)
                self.assertEqual(machine.apt_calls(), [
                    via + " DEBIAN_FRONTEND=noninteractive update",
                    via + " DEBIAN_FRONTEND=noninteractive install -y --no-install-recommends "
                    "ninja-build",
                ])
                second = machine.run()
                self.assertEqual(second.returncode, 0, second.stdout + second.stderr)
                self.assertEqual(len(machine.apt_calls()), 2, "the second run called apt-get")

    def test_nothing_missing_runs_no_apt_get(self):
        machine = self.machine(installed=WANTED, uid=1000)
        result = machine.run()
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(machine.apt_calls(), [])

    def test_check_lists_the_missing_and_changes_nothing(self):
        machine = self.machine(installed=["ninja-build"])
        result = machine.run("--check")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout.splitlines(),
                         ["missing package: cmake", "missing package: libpng-dev"])
        self.assertEqual(machine.apt_calls(), [])

    def test_neither_root_nor_sudo_fails_clearly(self):
        machine = self.machine(installed=["cmake"], uid=1000, with_sudo=False)
        result = machine.run()
        self.assertEqual(result.returncode, 1)
        self.assertIn("neither root nor sudo", result.stderr)
        self.assertIn("ninja-build libpng-dev", result.stderr)
        self.assertEqual(machine.apt_calls(), [])

    def test_unknown_option_is_refused(self):
        machine = self.machine(installed=WANTED)
        self.assertEqual(machine.run("--bogus").returncode, 2)


if __name__ == "__main__":
    unittest.main()
