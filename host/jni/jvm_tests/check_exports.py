#!/usr/bin/python3
"""Checks that the JNI library exports exactly what the Java side looks up by name, and that a
JVM loads it and calls both natives through those exports.

    check_exports.py LIBRARY JAVA CLASSES
"""

import os
import subprocess
import sys

EXPORTS = {
    "JNI_OnLoad",
    "Java_com_zvt_MyHelper_javaNativeCallback",
    "Java_com_zvt_MyHelper_javaGetNativeString",
}


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    library, java, classes = argv[1:]
    listing = subprocess.run(["nm", "-D", "--defined-only", library], check=True,
                             capture_output=True, text=True).stdout
    defined = {fields[-1] for fields in (line.split() for line in listing.splitlines())
               if len(fields) >= 2}
    status = 0
    for name in sorted(EXPORTS - defined):
        print("not exported: " + name)
        status = 1
    extra = sorted(defined - EXPORTS)
    if extra:
        print("%d more symbols exported, for example %s" % (len(extra), ", ".join(extra[:5])))
        status = 1
    run = subprocess.run([java, "-Xcheck:jni", "-Djava.library.path=" + os.path.dirname(library),
                          "-cp", classes, "com.zvt.LoadCheck"],
                         capture_output=True, text=True, timeout=60)
    if run.returncode != 0 or 'javaGetNativeString(117) = ""' not in run.stdout:
        print("the JVM did not load the library and call its natives:\n" + run.stdout + run.stderr)
        status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
