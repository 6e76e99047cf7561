#!/usr/bin/env bash
# The Windows build's tests under wine: builds with scripts/build-windows.sh --tests, then runs
# the core's test programs against a private PostgreSQL (scripts/with-private-pg.sh), each as a
# Windows program talking to that Linux server over TCP, tarvelo-sync.exe against the Linux
# tarvelo-sync on one file (scripts/wine-console.sh) and the portable folder's nightly run
# (scripts/wine-nightly.sh), after a look at the programs' resources and PE header and at the
# folder's texts (scripts/check-windows-resources.sh). Two more private servers have TLS on, one
# of them for TLS only: the TLS tests' own, which a test under wine cannot start. The wine prefix
# is a temporary folder of its own, removed at the end with its wineserver. Further arguments go
# to ctest.
# TARVELO_BUILD and TARVELO_WINDOWS_BUILD name other build folders than build and build-windows.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

linux=${TARVELO_BUILD:-build}
windows=${TARVELO_WINDOWS_BUILD:-build-windows}
export TARVELO_BUILD=$linux TARVELO_WINDOWS_BUILD=$windows
bash scripts/setup.sh  # the Linux programs below and the private servers
bash scripts/build-windows.sh --tests
bash scripts/check-windows-resources.sh "$windows"
# The Linux console and file generator, for the comparison.
[ -f "$linux/build.ninja" ] || cmake -S . -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$linux" --target tarvelo-sync mfd-gen >/dev/null

prefix=$(mktemp -d "${TMPDIR:-/tmp}/tarvelo-wine.XXXXXX")
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT
echo "== wine prefix in $prefix" >&2
# One server for every test program, not one started for each; the prefix's own services
# start here, so that they hold no test's output open.
wineserver -p
wineboot -i >/dev/null 2>&1

# The servers of tests/backoffice/tls_server.h, under the root of scripts/with-private-pg.sh,
# which stops them; the tests find them by their folders, in Windows' form.
tls_servers() {
  local kind dir
  for kind in tls tls-only; do
    dir=$TARVELO_PG_ROOT/$kind
    bash scripts/pg-private.sh start "$dir" >/dev/null
    bash scripts/pg-private.sh tls "$dir" >/dev/null
    [ "$kind" = tls ] || bash scripts/pg-private.sh tls-only "$dir"
  done
  TARVELO_TLS_SERVER=$(winepath -w "$TARVELO_PG_ROOT/tls")
  TARVELO_TLS_ONLY_SERVER=$(winepath -w "$TARVELO_PG_ROOT/tls-only")
  export TARVELO_TLS_SERVER TARVELO_TLS_ONLY_SERVER
}

jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
echo "== Windows tests under wine ($windows/)" >&2
bash scripts/with-private-pg.sh bash -c "set -euo pipefail; $(declare -f tls_servers)"'
  tls_servers
  ctest --test-dir "$TARVELO_WINDOWS_BUILD" --output-on-failure -j "$0" "${@:1}"
  bash scripts/wine-console.sh
  bash scripts/wine-nightly.sh' "$jobs" "$@"
echo "== the Windows window under wine through a run ($windows/screenshot-wine-*.png)" >&2
bash scripts/wine-window.sh "$windows"
