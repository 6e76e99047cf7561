#!/usr/bin/env bash
# Cross-builds the Windows programs (32-bit, static) on Debian 12 and lays out the portable
# folder build-windows/TarveloMFD/ and its zip. Installs what it needs with apt-get; OpenSSL,
# libpq and GoogleTest for Windows are built once from Debian's sources into a cache outside the
# tree ($TARVELO_WINDOWS_CACHE, default ~/.cache/tarvelo-windows), keyed by their versions and,
# for OpenSSL and libpq, by the scripts that build them.
#
#   build-windows.sh                  the folder and the zip
#   build-windows.sh --tests          also the tests (for scripts/test-windows.sh)
#   build-windows.sh --dependencies   only the cache: OpenSSL, libpq and GoogleTest
# TARVELO_WINDOWS_BUILD names another build folder than build-windows.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

with_tests=OFF only_dependencies=0
case "${1:-}" in
  --tests) with_tests=ON ;;
  --dependencies) with_tests=ON only_dependencies=1 ;;
esac
host=i686-w64-mingw32
cache=${TARVELO_WINDOWS_CACHE:-$HOME/.cache/tarvelo-windows}
build=${TARVELO_WINDOWS_BUILD:-build-windows}
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

bash scripts/setup-windows.sh
mkdir -p "$cache"
work=$(mktemp -d "${TMPDIR:-/tmp}/tarvelo-windows.XXXXXX")
chmod 755 "$work"  # apt fetches as its own user
# Each library is built into a folder of this run's own in the cache and renamed into place when
# whole, so that a build cut short leaves no half of one there.
partial=$cache/.partial-$$
into_cache() { rm -rf "$2" && mv -T "$1" "$2"; }
# A change to the script that builds a library builds it again.
recipe() { sha256sum "scripts/$1" | cut -c1-8; }
trap 'wait; rm -rf "$work" "$partial"-*' EXIT  # a library built beside the others finishes first

# --- OpenSSL for Windows, from the upstream tarball of the source package of the libssl
# installed here. Only that file is fetched, checked against the archive's own hash of it.
ssl_version=$(dpkg-query -W -f='${source:Version}' libssl-dev)
ssl_source=$(dpkg-query -W -f='${source:Package}' libssl-dev)
openssl=$cache/openssl-$ssl_version-$(recipe windows-openssl.sh)-$host
build_openssl() {
  echo "build-windows: building OpenSSL $ssl_version for $host" >&2
  local dir=$work/openssl uris uri file size hash
  mkdir -p "$dir" && chmod 755 "$dir"
  # The Debian part of the source package may be missing from the archive; this file is not.
  uris=$(cd "$dir" && apt-get source --print-uris -qq "$ssl_source=$ssl_version")
  read -r uri file size hash < <(grep "\.orig\.tar\.[a-z0-9]*' " <<<"$uris") || true
  [ -n "${hash:-}" ] || { echo "build-windows: no OpenSSL tarball in the archive" >&2; exit 1; }
  /usr/lib/apt/apt-helper download-file "${uri//\'/}" "$dir/$file" "$hash" >/dev/null
  mkdir "$dir/src" && tar -xzf "$dir/$file" -C "$dir/src" --strip-components=1
  bash scripts/windows-openssl.sh "$dir/src" "$partial-openssl" "$host" "$jobs"
  into_cache "$partial-openssl" "$openssl"
}

# --- libpq for Windows with that OpenSSL, from the source package of the libpq installed here.
pg_version=$(dpkg-query -W -f='${source:Version}' libpq-dev)
pg_source=$(dpkg-query -W -f='${source:Package}' libpq-dev)
libpq=$cache/libpq-$pg_version-$(recipe windows-libpq.sh)-${openssl##*/}
build_libpq() {
  echo "build-windows: building libpq $pg_version for $host" >&2
  local dir=$work/libpq
  mkdir -p "$dir" && chmod 755 "$dir"
  (cd "$dir" && apt-get source -qq --download-only "$pg_source=$pg_version" >/dev/null &&
    dpkg-source -x ./*.dsc src >/dev/null)
  bash scripts/windows-libpq.sh "$dir/src" "$partial-libpq" "$host" "$jobs" "$openssl"
  into_cache "$partial-libpq" "$libpq"
}

# --- GoogleTest for Windows, from Debian's googletest sources.
gtest="" gtest_version=$(dpkg-query -W -f='${Version}' googletest)
[ "$with_tests" = OFF ] || gtest=$cache/googletest-$gtest_version-$host
build_gtest() {
  echo "build-windows: building GoogleTest $gtest_version for $host" >&2
  cmake -S /usr/src/googletest -B "$work/googletest" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$partial-googletest" -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build "$work/googletest" -j "$jobs" >/dev/null
  cmake --install "$work/googletest" >/dev/null
  into_cache "$partial-googletest" "$gtest"
}

# GoogleTest is built beside OpenSSL and libpq, which wait for each other: the configure
# scripts keep one core busy at a time.
gtest_job=""
if [ -n "$gtest" ] && [ ! -f "$gtest/lib/libgtest.a" ]; then
  build_gtest &
  gtest_job=$!
fi
[ -f "$openssl/lib/libssl.a" ] || build_openssl
[ -f "$libpq/lib/libpq.a" ] || build_libpq
[ -z "$gtest_job" ] || wait "$gtest_job"
[ "$only_dependencies" = 0 ] || exit 0

# --- The project.
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DTARVELO_LIBPQ_ROOT="$libpq" -DTARVELO_OPENSSL_ROOT="$openssl" \
  -DBUILD_TESTING="$with_tests" ${gtest:+-DGTest_ROOT="$gtest"} -DTARVELO_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"

# --- The portable folder and its zip.
folder=$build/TarveloMFD
rm -rf "$folder" "$build/TarveloMFD.zip"
cmake --install "$build" --prefix "$folder" >/dev/null
(cd "$build" && zip -q -r TarveloMFD.zip TarveloMFD)
echo "build-windows: $folder and $build/TarveloMFD.zip" >&2
