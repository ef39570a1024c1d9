#!/usr/bin/python3
"""Checks that the JNI library exports what the Java side looks up by name.

    check_exports.py LIBRARY
"""

import subprocess
import sys

EXPORTS = [
    "JNI_OnLoad",
    "Java_com_zvt_MyHelper_javaNativeCallback",
    "Java_com_zvt_MyHelper_javaGetNativeString",
]


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    listing = subprocess.run(["nm", "-D", "--defined-only", argv[1]], check=True,
                             capture_output=True, text=True).stdout
    defined = {fields[-1] for fields in (line.split() for line in listing.splitlines())
               if len(fields) >= 3 and fields[-2] == "T"}
    missing = [name for name in EXPORTS if name not in defined]
    for name in missing:
        print("not exported: " + name)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
