#!/usr/bin/env bash
# Every test: installs what is missing, builds, and runs
#   1. the whole suite against a private PostgreSQL (build/),
#   2. the same suite built by clang with AddressSanitizer and UndefinedBehaviorSanitizer
#      (build-asan/),
#   3. each fuzzer for a bounded time (scripts/fuzz.sh, FUZZ_SECONDS, default 60),
#   4. the Windows build's tests under wine (scripts/test-windows.sh, build-windows/).
# QUICK=1 runs the first part only. Further arguments go to ctest.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
windows=${TARVELO_WINDOWS_BUILD:-build-windows}

suite() {
  local dir=$1 sanitize=$2 flags=$3
  shift 3
  echo "== tests in $dir/ (sanitizers: $sanitize)" >&2
  # The benchmarks, which no test runs, are built by the first suite only.
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE="$sanitize" -DTARVELO_WERROR=ON \
    -DTARVELO_BENCH="$([ "$sanitize" = ON ] && echo OFF || echo ON)" \
    ${flags:+-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags"} >/dev/null
  cmake --build "$dir"
  bash scripts/with-private-pg.sh ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" "$@"
}

# The Windows build (its libraries, OpenSSL, libpq and GoogleTest, once into their cache, then
# the programs and their tests) goes on beside the two suites at the lowest priority: on what
# their tests, which mostly wait, leave of the processors, without slowing them. Its output is
# held back in build-windows/build.log. A process group of its own (not a session: a session
# would be scheduled apart, its priority no longer below the suites') lets a suite that fails
# end it.
windows_build=""
if [ "${QUICK:-0}" != 1 ]; then
  mkdir -p "$windows"
  set -m
  nice -n 19 bash scripts/build-windows.sh --tests </dev/null >"$windows/build.log" 2>&1 &
  windows_build=$!
  set +m
  trap '[ -z "$windows_build" ] || kill -- -"$windows_build" 2>/dev/null || true' EXIT
fi

# In CI, where the build folder is new and nobody debugs it, line tables in place of full
# debugging information: a third less to compile, the same code.
suite build OFF "$([ "${CI:-}" != true ] || echo "-O2 -g1 -DNDEBUG")" "$@"
[ "${QUICK:-0}" = 1 ] && exit 0

# The sanitizers' own compiler: clang builds them in less than half the time GCC takes with the
# same flags. A folder that another compiler configured starts afresh, since CMake would drop its
# settings.
grep -qs '^CMAKE_CXX_COMPILER:.*clang++$' build-asan/CMakeCache.txt || rm -rf build-asan
# In CI line tables only here too: the sanitizers' reports name files and lines all the same.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  CXX=clang++ suite build-asan ON "$([ "${CI:-}" != true ] || echo "-O2 -gline-tables-only -DNDEBUG")" "$@"

# The rest of the Windows build has the processors to itself; then its tests under wine go on
# beside the fuzzers, which run for a time, not for a number of inputs, and so below them in
# priority cost them nothing. The output of both is held back until both are done.
echo "== the rest of the Windows build ($windows/build.log)" >&2
windows_status=0
wait "$windows_build" || windows_status=$?
windows_build=""
echo "== fuzzers, beside the Windows tests under wine ($windows/test.log)" >&2
mkdir -p build-fuzz
nice -n 10 bash scripts/fuzz.sh </dev/null >build-fuzz/run.log 2>&1 &
fuzz=$!
if [ "$windows_status" = 0 ]; then
  bash scripts/test-windows.sh </dev/null >"$windows/test.log" 2>&1 || windows_status=$?
else
  cp "$windows/build.log" "$windows/test.log"
fi
fuzz_status=0
wait "$fuzz" || fuzz_status=$?
grep -v '^\[' build-fuzz/run.log >&2
echo "== fuzzers: status $fuzz_status" >&2
grep -v 'Wrestrict\|^\[' "$windows/test.log" | tail -40 >&2
echo "== Windows build under wine: status $windows_status" >&2
[ "$fuzz_status" = 0 ] && [ "$windows_status" = 0 ]
