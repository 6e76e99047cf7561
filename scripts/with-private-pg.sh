#!/usr/bin/env bash
# Runs a command with a private PostgreSQL server (scripts/pg-private.sh) reachable through the
# libpq variables PGHOST, PGPORT, PGUSER, PGPASSWORD and PGDATABASE. Further servers (and
# pgbouncers) that the command starts under $TARVELO_PG_ROOT are stopped with it. Every server
# is stopped and its folder removed when the command ends, fails or is interrupted.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(mktemp -d "${TMPDIR:-/tmp}/tarvelo-pg.XXXXXX")
chmod 711 "$root"

cleanup() {
  local pid
  for dir in "$root"/*/; do
    [ -d "$dir/data" ] && "$here/pg-private.sh" kill "${dir%/}" || true
  done
  # a server whose pg_ctl could not be reached still goes, and so does a test's pgbouncer
  for pidfile in "$root"/*/data/postmaster.pid "$root"/*/pgbouncer.pid; do
    [ -f "$pidfile" ] && pid=$(head -1 "$pidfile") && kill -9 "$pid" 2>/dev/null || true
  done
  rm -rf "$root"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

"$here/pg-private.sh" start "$root/main" >/dev/null
set -a
eval "$("$here/pg-private.sh" env "$root/main")"
set +a
export TARVELO_PG_ROOT="$root"

status=0
"$@" || status=$?
exit $status
