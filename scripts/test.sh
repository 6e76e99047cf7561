#!/usr/bin/env bash
# Every test: installs what is missing, builds, and runs
#   1. the whole suite against a private PostgreSQL (build/),
#   2. the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/),
#   3. each fuzzer for a bounded time (scripts/fuzz.sh, FUZZ_SECONDS, default 60),
#   4. the Windows build's tests under wine (scripts/test-windows.sh, build-windows/).
# QUICK=1 runs the first part only. Further arguments go to ctest.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/setup.sh
export QT_QPA_PLATFORM=offscreen

suite() {
  local dir=$1 sanitize=$2
  shift 2
  echo "== tests in $dir/ (sanitizers: $sanitize)" >&2
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE="$sanitize" >/dev/null
  cmake --build "$dir"
  bash scripts/with-private-pg.sh ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" "$@"
}

suite build OFF "$@"
[ "${QUICK:-0}" = 1 ] && exit 0

ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  suite build-asan ON "$@"
# The fuzzers keep one core busy: the Windows build and its tests under wine go on beside them,
# their output held back until the fuzzers are done.
mkdir -p build-windows
echo "== Windows build under wine, beside the fuzzers (build-windows/test.log)" >&2
bash scripts/test-windows.sh </dev/null >build-windows/test.log 2>&1 &
windows=$!
echo "== fuzzers" >&2
fuzz_status=0
bash scripts/fuzz.sh || fuzz_status=$?
windows_status=0
wait "$windows" || windows_status=$?
echo "== Windows build under wine: status $windows_status" >&2
grep -v 'Wrestrict\|^\[' build-windows/test.log | tail -40 >&2
[ "$fuzz_status" = 0 ] && [ "$windows_status" = 0 ]
