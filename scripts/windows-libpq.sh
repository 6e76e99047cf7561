#!/usr/bin/env bash
# Builds a static libpq for Windows, with TLS, from an unpacked PostgreSQL source tree and the
# static OpenSSL of scripts/windows-openssl.sh:
#   windows-libpq.sh SOURCE_DIR PREFIX HOST JOBS OPENSSL_PREFIX
# PREFIX gets include/ (libpq-fe.h and the two headers it includes) and lib/libpq.a.
# PostgreSQL builds libpq on Windows only as a DLL, so the archive is put together from its
# objects and the shared-library flavours of libpgcommon and libpgport. libpq brings its own
# small pthread functions for Windows; they are renamed so that they do not clash with the
# toolchain's winpthreads, which the C++ runtime links. The programs link OpenSSL's archives
# after this one (cmake/windows.cmake).
set -euo pipefail

src=$1 prefix=$2 host=$3 jobs=$4 openssl=$5
log=$src/build.log
fail() { tail -40 "$log" >&2; echo "windows-libpq: $1 failed (log above)" >&2; exit 1; }

# configure links its probes of OpenSSL statically, so with the system libraries OpenSSL uses.
(cd "$src" && ./configure --host="$host" --without-readline --without-zlib --without-icu \
  --with-openssl --without-lz4 --without-zstd --without-gssapi --without-ldap \
  CPPFLAGS="-I$openssl/include" LDFLAGS="-L$openssl/lib" LIBS="-lws2_32 -lgdi32 -lcrypt32" \
  >"$log" 2>&1) || fail configure
# Only what goes into the archive: libpq's objects and the shared-library flavours of
# libpgport and libpgcommon, not their two other flavours nor libpq's DLL.
{
  make -C "$src/src/backend" generated-headers &&
    make -C "$src/src/port" -j "$jobs" libpgport_shlib.a &&
    make -C "$src/src/common" -j "$jobs" libpgcommon_shlib.a &&
    printf 'tarvelo-objects: $(OBJS)\n' |
    make -C "$src/src/interfaces/libpq" -j "$jobs" -f Makefile -f - tarvelo-objects
} >>"$log" 2>&1 || fail make

rm -rf "$prefix"
mkdir -p "$prefix/include" "$prefix/lib"
objects=$(mktemp -d)
trap 'rm -rf "$objects"' EXIT
cp "$src"/src/interfaces/libpq/*.o "$objects/"
(cd "$objects" &&
  "$host-ar" x "$src/src/common/libpgcommon_shlib.a" &&
  "$host-ar" x "$src/src/port/libpgport_shlib.a")

renames=$objects/renames
for f in pthread_mutex_init pthread_mutex_lock pthread_mutex_unlock pthread_self \
  pthread_getspecific pthread_setspecific; do
  # 32-bit Windows names C functions with a leading underscore, 64-bit without
  printf '%s pq_own_%s\n_%s _pq_own_%s\n' "$f" "$f" "$f" "$f" >>"$renames"
done
for o in "$objects"/*.o; do "$host-objcopy" --redefine-syms="$renames" "$o"; done
"$host-ar" rcs "$prefix/lib/libpq.a" "$objects"/*.o
cp "$src/src/interfaces/libpq/libpq-fe.h" "$src/src/include/postgres_ext.h" \
  "$src/src/include/pg_config_ext.h" "$prefix/include/"
