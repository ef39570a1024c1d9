#!/usr/bin/env python3
"""Writes the seed corpus of a fuzz target at build time: SCRIPT's seeds() answers a mapping of
file names to input bytes, written into FOLDER.

    write_fuzz_corpus.py SCRIPT FOLDER
"""

import importlib.util
import os
import sys


def main():
    script, folder = sys.argv[1], sys.argv[2]
    module_spec = importlib.util.spec_from_file_location("corpus_script", script)
    module = importlib.util.module_from_spec(module_spec)
    module_spec.loader.exec_module(module)
    os.makedirs(folder, exist_ok=True)
    for name, data in module.seeds().items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
