#!/usr/bin/env bash
# Builds static OpenSSL libraries for Windows from an unpacked OpenSSL source tree:
#   windows-openssl.sh SOURCE_DIR PREFIX HOST JOBS
# PREFIX gets include/openssl/ and lib/libssl.a, lib/libcrypto.a: what libpq's TLS needs, and
# nothing of OpenSSL's programs, documents or tests, which take longer to build than the libraries.
# Built for size (-Os): a sixth smaller and a fifth quicker to build than with OpenSSL's -O3; the
# ciphers and hashes a session spends its time in are OpenSSL's assembly either way.
set -euo pipefail

src=$1 prefix=$2 host=$3 jobs=$4
log=$src/build.log
fail() { tail -40 "$log" >&2; echo "windows-openssl: $1 failed (log above)" >&2; exit 1; }

case $host in
  i686-*) target=mingw ;;
  x86_64-*) target=mingw64 ;;
  *) echo "windows-openssl: no OpenSSL target for $host" >&2; exit 1 ;;
esac
# The folders a Windows program looks in for openssl.cnf and modules are fixed at build time,
# and a cross build would make them \usr\local\ssl of the current drive, which any user may
# create; under Program Files only an administrator writes.
(cd "$src" && ./Configure "$target" no-shared no-tests --cross-compile-prefix="$host-" \
  "--prefix=C:/Program Files/OpenSSL" -Os >"$log" 2>&1) || fail Configure
make -C "$src" -j "$jobs" build_libs >>"$log" 2>&1 || fail make

rm -rf "$prefix"
mkdir -p "$prefix/include/openssl" "$prefix/lib"
cp "$src"/include/openssl/*.h "$prefix/include/openssl/"
cp "$src/libssl.a" "$src/libcrypto.a" "$prefix/lib/"
