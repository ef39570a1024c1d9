#!/usr/bin/env bash
# Builds and runs the application: a window where there is a display, otherwise a scripted
# headless run, playing the demo script host/scripts/demo.txt in run/ of the checkout.
#   tools/run.sh [APP OPTIONS]     every argument goes to the app (tools/run.sh --help lists
#                                  them); a later --script or --root replaces the demo's
#   tools/run.sh -- [APP OPTIONS]  the same
# HUELINE_APP=PATH runs that app binary as it is, without setup or build.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
args=()
for arg in "$@"; do
  [[ "$arg" == "--" ]] || args+=("$arg")
done
app=${HUELINE_APP:-}
if [[ -z "$app" ]]; then
  tools/setup.sh
  launcher=()
  command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  [[ -f build/build.ninja ]] ||
    echo "run: the first build takes a few minutes; later ones only rebuild what changed"
  cmake -S . -B build -G Ninja "${launcher[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j "$(nproc)" --target app
  app=build/host/app
fi
# The app opens its window where there is a display and plays the demo script in it (then stays
# open until closed); elsewhere it says so and makes the scripted headless run.
exec "$app" --root "$root/run" --script host/scripts/demo.txt ${args[@]+"${args[@]}"}
