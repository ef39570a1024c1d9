#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time each, starting from its seed corpus
# (the fuzz/corpus/<target> folder beside its source, and the one the build made in
# BUILD_DIR/fuzz/corpus/<target>, when there are).
#   tools/fuzz.sh BUILD_DIR SECONDS
set -euo pipefail
build=${1:?build folder}
seconds=${2:-20}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
shopt -s nullglob
targets=("$build"/fuzz/bin/*)
if ((${#targets[@]} == 0)); then
  echo "fuzz: no fuzz targets in $build/fuzz/bin"
  exit 0
fi
for target in "${targets[@]}"; do
  name=$(basename "$target")
  work=$(mktemp -d)
  seeds=()
  while IFS= read -r dir; do seeds+=("$dir"); done < <(find "$root" -path "*/fuzz/corpus/$name" -type d -not -path "*/build*")
  if [[ -d "$build/fuzz/corpus/$name" ]]; then
    seeds+=("$build/fuzz/corpus/$name")
  fi
  echo "== fuzz $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    "$work" ${seeds[@]+"${seeds[@]}"} 2>&1 | tail -n 8
  status=${PIPESTATUS[0]}
  rm -rf "$work"
  if ((status != 0)); then
    echo "fuzz: $name failed" >&2
    exit 1
  fi
done
