#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# (build-fuzz/) and runs each for a bounded time from its seed corpus in tests/fuzz/corpus/.
# Fails on the first crash, leak, undefined behaviour, time-out or memory blow-up; the input
# that caused it is kept in build-fuzz/artifacts/.
#   scripts/fuzz.sh                 every target for 60 s
#   FUZZ_SECONDS=10 scripts/fuzz.sh every target for 10 s
#   scripts/fuzz.sh decoder         one target
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

seconds=${FUZZ_SECONDS:-60}
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(decoder line_reader count_lines)

bash scripts/setup.sh
dir=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFUZZ=ON \
  >/dev/null
cmake --build "$dir" --target "${targets[@]/#/fuzz_}"

# The readers are given inputs larger than their read buffers.
declare -A max_len=([decoder]=4096 [line_reader]=140000 [count_lines]=140000)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
mkdir -p "$dir/artifacts"
for target in "${targets[@]}"; do
  corpus="$dir/corpus/$target"  # new inputs go here; the checked-in seeds stay untouched
  mkdir -p "$corpus"
  log="$dir/fuzz_$target.log"
  echo "fuzz: $target for ${seconds}s" >&2
  if ! "$dir/bin/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 \
    -max_len="${max_len[$target]:-4096}" -print_final_stats=1 \
    -artifact_prefix="$dir/artifacts/$target-" "$corpus" "tests/fuzz/corpus/$target" \
    >"$log" 2>&1; then
    tail -60 "$log" >&2
    echo "fuzz: $target FAILED (log: $log)" >&2
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "fuzz: $target ok, $runs executions" >&2
done
