"""The shipped binaries link no library that only the benchmarks use (OpenCV is a benchmark
peer): their dynamic sections name none of them.

    no_bench_peer_test.py BINARY...
"""

import subprocess
import sys
import unittest

BENCH_ONLY = ("libopencv",)


def needed(path):
    out = subprocess.run(["readelf", "-d", path], capture_output=True, text=True,
                         check=True).stdout
    return [line.split("[", 1)[1].rstrip("]") for line in out.splitlines()
            if "(NEEDED)" in line]


class NoBenchPeer(unittest.TestCase):
    def test_no_benchmark_library_is_needed(self):
        for binary in BINARIES:
            with self.subTest(binary):
                libraries = needed(binary)
                self.assertTrue(libraries, "no dynamic section in " + binary)
                self.assertEqual([lib for lib in libraries if lib.startswith(BENCH_ONLY)], [])


if __name__ == "__main__":
    BINARIES = sys.argv[1:]
    unittest.main(argv=sys.argv[:1], verbosity=2)
