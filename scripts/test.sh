#!/usr/bin/env bash
# Every test: installs what is missing, builds, and runs ctest against a private PostgreSQL.
#   scripts/test.sh            the normal build (build/)
#   SANITIZE=ON scripts/test.sh  the AddressSanitizer + UndefinedBehaviorSanitizer build (build-asan/)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/setup.sh
if [ "${SANITIZE:-OFF}" = ON ]; then dir=build-asan; else dir=build; fi
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE="${SANITIZE:-OFF}" >/dev/null
cmake --build "$dir"
export QT_QPA_PLATFORM=offscreen
bash scripts/with-private-pg.sh ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" "$@"
