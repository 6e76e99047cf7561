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
# Left out, a fifth less to compile: what a TLS client that checks its server's certificate
# never uses (engines and loadable modules, the legacy provider, ciphers and hashes no TLS suite
# or certificate of today names, DTLS, SRP, certificate transparency, compression, CMS, time
# stamps, CMP, binary curves). The ciphers, hashes and key types of TLS 1.2 and 1.3 stay, and
# with them MD5 and SHA-1 for libpq's own use and DES for encrypted keys.
features=(no-engine no-dso no-legacy no-aria no-bf no-camellia no-cast no-idea no-md4 no-mdc2
  no-rc2 no-rc4 no-rc5 no-rmd160 no-seed no-sm2 no-sm3 no-sm4 no-whirlpool no-siphash no-ocb
  no-siv no-gost no-dtls no-srtp no-sctp no-srp no-nextprotoneg no-ct no-comp no-cms no-ts
  no-cmp no-ec2m)
(cd "$src" && ./Configure "$target" no-shared no-tests "${features[@]}" \
  --cross-compile-prefix="$host-" "--prefix=C:/Program Files/OpenSSL" -Os >"$log" 2>&1) ||
  fail Configure
make -C "$src" -j "$jobs" build_libs >>"$log" 2>&1 || fail make

rm -rf "$prefix"
mkdir -p "$prefix/include/openssl" "$prefix/lib"
cp "$src"/include/openssl/*.h "$prefix/include/openssl/"
cp "$src/libssl.a" "$src/libcrypto.a" "$prefix/lib/"
