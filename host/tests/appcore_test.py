"""appcore holds every core static library whole: each function an archive defines is
exported by the shared library, whether or not the app calls it.

    appcore_test.py LIBAPPCORE ARCHIVE...
"""

import subprocess
import sys
import unittest


def defined(path, *flags):
    out = subprocess.run(["nm", "--defined-only", "--extern-only", *flags, path],
                         capture_output=True, text=True, check=True).stdout
    symbols = set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] == "T":
            symbols.add(parts[2])
    return symbols


class Appcore(unittest.TestCase):
    def test_every_archive_is_inside_whole(self):
        shared = defined(APPCORE, "--dynamic")
        for archive in ARCHIVES:
            with self.subTest(archive):
                symbols = defined(archive)
                self.assertTrue(symbols, "no functions in " + archive)
                self.assertEqual(sorted(symbols - shared), [])


if __name__ == "__main__":
    APPCORE, ARCHIVES = sys.argv[1], sys.argv[2:]
    unittest.main(argv=sys.argv[:1])
