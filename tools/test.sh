#!/usr/bin/env bash
# Builds everything and runs the tests.
#   tools/test.sh                 default build (RelWithDebInfo, assertions on) and its tests,
#                                 then each test binary once more, all its cases in one process
#                                 in shuffled order (HUELINE_SHUFFLE_SEED repeats an order)
#   tools/test.sh --asan          the tests under AddressSanitizer + UBSan
#   tools/test.sh --tsan          the tests labelled "threads" under ThreadSanitizer
#   tools/test.sh --fuzz          short libFuzzer runs of the parsers of outside input
#   tools/test.sh --all           all of the above and one short run of every benchmark (CI)
# Further arguments go to ctest (for example -R Scheduler, -L threads).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

phases=()
ctest_args=()
for arg in "$@"; do
  case "$arg" in
    --asan) phases+=(asan) ;;
    --tsan) phases+=(tsan) ;;
    --fuzz) phases+=(fuzz) ;;
    --all) phases+=(default bench asan tsan fuzz) ;;
    *) ctest_args+=("$arg") ;;
  esac
done
if [[ "${CI:-}" == "true" && ${#phases[@]} -eq 0 ]]; then
  phases=(default bench asan tsan fuzz)
fi
((${#phases[@]})) || phases=(default)

jobs=$(nproc)
fuzz_seconds=${HUELINE_FUZZ_SECONDS:-20}
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
werror=OFF
[[ "${CI:-}" == "true" ]] && werror=ON

start_all=$SECONDS
timings=()
timed() {
  local name=$1
  shift
  local start=$SECONDS
  "$@"
  timings+=("$(printf '%-10s %5ds' "$name" $((SECONDS - start)))")
}

# configure_and_build DIR [--target T] [cmake options...]
configure_and_build() {
  local dir=$1
  shift
  local target=()
  if [[ "${1:-}" == "--target" ]]; then
    target=(--target "$2")
    shift 2
  fi
  [[ -f "$dir/build.ninja" ]] ||
    echo "test: the first build of $dir takes a few minutes; later ones only rebuild what changed"
  cmake -S . -B "$dir" -G Ninja "${launcher[@]}" -DHUELINE_WERROR=$werror "$@" >/dev/null
  cmake --build "$dir" -j "$jobs" ${target[@]+"${target[@]}"}
}

run_ctest() {
  local dir=$1
  shift
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@" ${ctest_args[@]+"${ctest_args[@]}"}
}

timed setup tools/setup.sh

for phase in "${phases[@]}"; do
  case "$phase" in
    default)
      timed build configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
      timed tests run_ctest build
      timed shuffled tools/shuffled_tests.py build -j "$jobs" ${ctest_args[@]+"${ctest_args[@]}"}
      ;;
    bench)
      [[ -d build ]] || timed build configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
      timed bench bash -c 'shopt -s nullglob; for b in build/bench/bin/*; do
          echo "== $b"; "$b" --benchmark_min_time=0.01 >/dev/null || exit 1; done'
      ;;
    asan)
      # intercept_tls_get_addr=0: with Mesa's libraries loaded at run time, the dynamic-TLS
      # ranges the sanitizer records can be bogus, and LeakSanitizer's tracer then crashes
      # reading them at exit ("Tracer caught signal 11").
      export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}
      export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
      export LSAN_OPTIONS="suppressions=$root/tools/sanitizers/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
      timed asan-build configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug \
        -DHUELINE_SANITIZE='address;undefined' -DHUELINE_BENCH=OFF
      timed asan-tests run_ctest build-asan -LE no-sanitizer
      ;;
    tsan)
      export TSAN_OPTIONS="halt_on_error=1 suppressions=$root/tools/sanitizers/tsan.supp"
      timed tsan-build configure_and_build build-tsan -DCMAKE_BUILD_TYPE=Debug \
        -DHUELINE_SANITIZE=thread -DHUELINE_BENCH=OFF
      timed tsan-tests run_ctest build-tsan -L threads -LE no-sanitizer
      ;;
    fuzz)
      timed fuzz-build configure_and_build build-fuzz --target hueline_fuzzers -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DHUELINE_FUZZ=ON \
        -DHUELINE_SANITIZE='address;undefined' -DHUELINE_BENCH=OFF
      timed fuzz-runs tools/fuzz.sh build-fuzz "$fuzz_seconds"
      ;;
  esac
done

echo
echo "time per phase:"
printf '  %s\n' "${timings[@]}"
printf '  %-10s %5ds\n' total $((SECONDS - start_all))
