#!/usr/bin/env bash
# A throwaway PostgreSQL server in a folder of its own, on 127.0.0.1 only, with password
# (scram-sha-256) log-in for the user postgres and the back-office tables of db/schema.sql in
# the database SYS_DADOS (and in the template tarvelo_template, which tests copy).
#
#   pg-private.sh start DIR     initialise DIR when new, start; prints the port
#   pg-private.sh stop DIR      fast shutdown
#   pg-private.sh kill DIR      immediate shutdown (a crash as far as clients can tell)
#   pg-private.sh env DIR       prints the libpq variables that reach it
#
# The password is $TARVELO_PG_PASSWORD when set, otherwise a random one. As root the server runs
# as the postgres system user.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
schema="$here/../db/schema.sql"
pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -x "$pgbin/initdb" ] || { echo "pg-private: no PostgreSQL server installed (scripts/setup.sh)" >&2; exit 1; }

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

init_cluster() {
  local dir=$1 password=${TARVELO_PG_PASSWORD:-tarvelo-$RANDOM$RANDOM$RANDOM}
  mkdir -p "$dir"
  chmod 700 "$dir"
  [ "$(id -u)" -eq 0 ] && chown postgres: "$dir"
  umask 077
  printf '%s\n' "$password" >"$dir/password"
  [ "$(id -u)" -eq 0 ] && chown postgres: "$dir/password"
  as_owner "$pgbin/initdb" -D "$dir/data" -U postgres --auth=scram-sha-256 \
    --pwfile="$dir/password" -E UTF8 --no-locale --no-sync >"$dir/initdb.log" 2>&1 ||
    { cat "$dir/initdb.log" >&2; exit 1; }
}

start_server() {
  local dir=$1 port tries=0
  if [ -f "$dir/port" ]; then
    port=$(cat "$dir/port")
    launch "$dir" "$port" || { tail -20 "$dir/server.log" >&2; exit 1; }
  else
    while :; do
      port=$((20000 + RANDOM % 40000))
      if ! port_in_use "$port" && launch "$dir" "$port"; then break; fi
      tries=$((tries + 1))
      [ $tries -lt 20 ] || { tail -20 "$dir/server.log" >&2; exit 1; }
    done
    echo "$port" >"$dir/port"
    load_schema "$dir"
  fi
  echo "$port"
}

launch() {
  local dir=$1 port=$2
  as_owner "$pgbin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start -o \
    "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories='$dir' \
     -c fsync=off -c full_page_writes=off -c max_connections=200" \
    >/dev/null 2>&1
}

load_schema() {
  local dir=$1
  eval "$(print_env "$dir")"
  export PGHOST PGPORT PGUSER PGPASSWORD
  psql -q -X -v ON_ERROR_STOP=1 -d postgres -c 'CREATE DATABASE tarvelo_template' >/dev/null
  psql -q -X -v ON_ERROR_STOP=1 -d tarvelo_template -f "$schema" >/dev/null
  psql -q -X -v ON_ERROR_STOP=1 -d postgres \
    -c 'CREATE DATABASE "SYS_DADOS" TEMPLATE tarvelo_template' >/dev/null
}

print_env() {
  local dir=$1
  printf 'PGHOST=127.0.0.1\nPGPORT=%s\nPGUSER=postgres\nPGPASSWORD=%q\nPGDATABASE=SYS_DADOS\n' \
    "$(cat "$dir/port")" "$(cat "$dir/password")"
}

stop_server() {
  local dir=$1 mode=$2
  [ -f "$dir/data/postmaster.pid" ] || return 0
  as_owner "$pgbin/pg_ctl" -D "$dir/data" -m "$mode" -w -t 60 stop >/dev/null 2>&1 || true
}

cmd=${1:-}; dir=${2:-}
[ -n "$cmd" ] && [ -n "$dir" ] || { sed -n '2,12p' "$0" >&2; exit 2; }
case "$cmd" in
  start) [ -d "$dir/data" ] || init_cluster "$dir"; start_server "$dir" ;;
  stop) stop_server "$dir" fast ;;
  kill) stop_server "$dir" immediate ;;
  env) print_env "$dir" ;;
  *) echo "pg-private: unknown command $cmd" >&2; exit 2 ;;
esac
