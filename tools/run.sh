#!/usr/bin/env bash
# Builds and runs the application: a window where there is a display, otherwise a scripted
# headless run. Arguments after -- go to the app binary.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
args=()
if [[ "${1:-}" == "--" ]]; then
  shift
  args=("$@")
fi
tools/setup.sh
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build -G Ninja "${launcher[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target app
# The app opens its window where there is a display and plays the demo script in it (then stays
# open until closed); elsewhere it says so and makes the scripted headless run.
exec build/host/app --root "$root/run" --script host/scripts/demo.txt ${args[@]+"${args[@]}"}
