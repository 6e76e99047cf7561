#!/usr/bin/env bash
# Cross-builds the Windows programs (32-bit, static) on Debian 12 and lays out the portable
# folder build-windows/TarveloMFD/ and its zip. Installs what it needs with apt-get; libpq and
# GoogleTest for Windows are built once from Debian's sources into a cache outside the tree
# ($TARVELO_WINDOWS_CACHE, default ~/.cache/tarvelo-windows), keyed by their versions.
#
#   build-windows.sh           the folder and the zip
#   build-windows.sh --tests   also the tests (for scripts/test-windows.sh)
# TARVELO_WINDOWS_BUILD names another build folder than build-windows.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

with_tests=OFF
[ "${1:-}" = --tests ] && with_tests=ON
host=i686-w64-mingw32
cache=${TARVELO_WINDOWS_CACHE:-$HOME/.cache/tarvelo-windows}
build=${TARVELO_WINDOWS_BUILD:-build-windows}
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

bash scripts/setup-windows.sh

# --- libpq for Windows, from the source package of the libpq installed here.
pg_version=$(dpkg-query -W -f='${source:Version}' libpq-dev)
pg_source=$(dpkg-query -W -f='${source:Package}' libpq-dev)
libpq=$cache/libpq-$pg_version-$host
if [ ! -f "$libpq/lib/libpq.a" ]; then
  echo "build-windows: building libpq $pg_version for $host" >&2
  work=$(mktemp -d "${TMPDIR:-/tmp}/tarvelo-libpq.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  chmod 755 "$work"  # apt fetches as its own user
  (cd "$work" && apt-get source -qq --download-only "$pg_source=$pg_version" >/dev/null &&
    dpkg-source -x ./*.dsc src >/dev/null)
  bash scripts/windows-libpq.sh "$work/src" "$libpq.partial" "$host" "$jobs"
  rm -rf "$libpq" && mv "$libpq.partial" "$libpq"
fi

# --- GoogleTest for Windows, from Debian's googletest sources.
gtest=""
if [ "$with_tests" = ON ]; then
  gtest_version=$(dpkg-query -W -f='${Version}' googletest)
  gtest=$cache/googletest-$gtest_version-$host
  if [ ! -f "$gtest/lib/libgtest.a" ]; then
    echo "build-windows: building GoogleTest $gtest_version for $host" >&2
    rm -rf "$gtest.build" "$gtest.partial"
    cmake -S /usr/src/googletest -B "$gtest.build" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$gtest.partial" -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF >/dev/null
    cmake --build "$gtest.build" -j "$jobs" >/dev/null
    cmake --install "$gtest.build" >/dev/null
    rm -rf "$gtest" "$gtest.build" && mv "$gtest.partial" "$gtest"
  fi
fi

# --- The project.
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DTARVELO_LIBPQ_ROOT="$libpq" -DBUILD_TESTING="$with_tests" \
  ${gtest:+-DGTest_ROOT="$gtest"} >/dev/null
cmake --build "$build" -j "$jobs"

# --- The portable folder and its zip.
folder=$build/TarveloMFD
rm -rf "$folder" "$build/TarveloMFD.zip"
cmake --install "$build" --prefix "$folder" >/dev/null
(cd "$build" && zip -q -r TarveloMFD.zip TarveloMFD)
echo "build-windows: $folder and $build/TarveloMFD.zip" >&2
