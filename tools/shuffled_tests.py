#!/usr/bin/env python3
"""Runs every gtest binary that ctest knows once, all its cases in one process, in shuffled
order. ctest runs each case in a process of its own, which hides a case that only passes after
(or fails after) another one; this pass shows such a dependence. A binary ctest runs under
several environments (the GL tests on ES 3 and on ES 2) runs once in each, with the cases ctest
runs there.

    tools/shuffled_tests.py BUILD_DIR [-j JOBS] [--seed SEED] [ctest selection options...]

The seed is printed; give it back with --seed (or HUELINE_SHUFFLE_SEED) to repeat an order.
Further options (-R, -L, -LE...) select the cases as they do for ctest.
"""

import argparse
import concurrent.futures
import json
import os
import random
import subprocess
import sys
import time

FILTER = "--gtest_filter="
# One process runs what ctest spreads over many: its bound is that of the whole binary.
PROCESS_TIMEOUT_SECONDS = 1200


def ctest_cases(build, selection):
    listing = subprocess.run(
        ["ctest", "--test-dir", build, "--show-only=json-v1"] + selection,
        check=True, capture_output=True, text=True).stdout
    return json.loads(listing)["tests"]


def group_by_process(cases):
    """(binary, environment, folder) -> the gtest names ctest runs there, in listing order."""
    groups = {}
    for case in cases:
        command = case.get("command") or []
        names = [arg[len(FILTER):] for arg in command[1:] if arg.startswith(FILTER)]
        properties = {p["name"]: p["value"] for p in case.get("properties", [])}
        if not names or properties.get("DISABLED"):
            continue
        key = (command[0], tuple(properties.get("ENVIRONMENT", [])),
               properties.get("WORKING_DIRECTORY", os.path.dirname(command[0])))
        groups.setdefault(key, []).extend(names)
    return groups


def describe(key):
    binary, environment, _ = key
    return " ".join(list(environment) + [os.path.relpath(binary)])


def run_group(key, names, seed):
    binary, environment, folder = key
    env = dict(os.environ)
    env.update(item.split("=", 1) for item in environment)
    command = [binary, "--gtest_shuffle", "--gtest_random_seed=%d" % seed,
               FILTER + ":".join(names)]
    start = time.monotonic()
    try:
        done = subprocess.run(command, cwd=folder, env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=PROCESS_TIMEOUT_SECONDS)
        status, output = done.returncode, done.stdout.decode("utf-8", "replace")
    except subprocess.TimeoutExpired as expired:
        status = "timed out after %ds" % PROCESS_TIMEOUT_SECONDS
        output = (expired.stdout or b"").decode("utf-8", "replace")
    return key, len(names), status, output, time.monotonic() - start


def failure_report(output):
    """The output of each failed case; the end of the output when the process died in one."""
    lines = output.splitlines()
    report, case = [], []
    for line in lines:
        if line.startswith("[ RUN      ]"):
            case = [line]
        elif case:
            case.append(line)
            if line.startswith("[       OK ]") or line.startswith("[  SKIPPED ]"):
                case = []
            elif line.startswith("[  FAILED  ]"):
                report.extend(case)
                case = []
    if case or not report:
        report.extend(["...(the process ended here)"] + lines[-60:])
    return "\n".join(report)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("-j", "--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--seed", type=int, default=int(os.environ.get("HUELINE_SHUFFLE_SEED", 0)))
    args, selection = parser.parse_known_args()
    # gtest takes seeds from 1 to 99999 (0 would mean "from the time").
    seed = args.seed or random.randint(1, 99999)
    groups = group_by_process(ctest_cases(args.build, selection))
    print("shuffled pass: %d processes, seed %d (repeat with --seed %d)"
          % (len(groups), seed, seed), flush=True)
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        runs = [pool.submit(run_group, key, names, seed) for key, names in groups.items()]
        for run in concurrent.futures.as_completed(runs):
            key, count, status, output, seconds = run.result()
            verdict = "ok" if status == 0 else "FAILED (%s)" % status
            print("  %-60s %4d cases %6.1fs  %s" % (describe(key), count, seconds, verdict),
                  flush=True)
            if status != 0:
                failed.append((key, output))
    for key, output in failed:
        print("\n== %s, seed %d\n%s" % (describe(key), seed, failure_report(output)))
    if failed:
        print("\nshuffled pass: %d of %d processes failed with seed %d"
              % (len(failed), len(groups), seed))
        return 1
    print("shuffled pass: all %d processes passed with seed %d" % (len(groups), seed))
    return 0


if __name__ == "__main__":
    sys.exit(main())
