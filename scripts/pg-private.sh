#!/usr/bin/env bash
# A throwaway PostgreSQL server in a folder of its own, on 127.0.0.1 only, with password
# (scram-sha-256) log-in for the user postgres and the back-office tables of db/schema.sql in
# the database SYS_DADOS (and in the template tarvelo_template, which tests copy).
#
#   pg-private.sh start DIR     initialise DIR when new, start; prints the port
#   pg-private.sh stop DIR      fast shutdown
#   pg-private.sh kill DIR      immediate shutdown (a crash as far as clients can tell)
#   pg-private.sh quit DIR      asks for an immediate shutdown and returns while it goes on
#   pg-private.sh env DIR       prints the libpq variables that reach it
#   pg-private.sh tls DIR       gives the running server a certificate of its own for the name
#                               localhost, signed by a throwaway authority, and turns TLS on;
#                               prints the authority's certificate file, beside which
#                               other-ca.crt is an authority that signed nothing of the server's
#   pg-private.sh tls-only DIR  after tls: lets clients in over TCP with TLS only (hostssl)
#
# The password is $TARVELO_PG_PASSWORD when set, otherwise a random one. Server options in
# $TARVELO_PG_OPTIONS go after the defaults, which they override ("-c fsync=on" for a server
# that waits for its disk). As root the server runs as the postgres system user.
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
     -c fsync=off -c full_page_writes=off -c max_connections=200 ${TARVELO_PG_OPTIONS:-}" \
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

tls_on() {
  local dir=$1 tls=$1/tls
  mkdir -p "$tls"
  (
    cd "$tls"
    umask 077
    local key=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
    openssl req -x509 "${key[@]}" -days 2 -subj "/CN=TarveloMFD test authority" \
      -keyout ca.key -out ca.crt 2>/dev/null
    openssl req "${key[@]}" -subj "/CN=localhost" -keyout server.key -out server.csr 2>/dev/null
    printf 'subjectAltName=DNS:localhost\n' >server.ext
    openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 \
      -extfile server.ext -out server.crt 2>/dev/null
    # The same name as the real one, so that only its key tells them apart.
    openssl req -x509 "${key[@]}" -days 2 -subj "/CN=TarveloMFD test authority" \
      -keyout other-ca.key -out other-ca.crt 2>/dev/null
    chmod 644 ca.crt other-ca.crt
  )
  [ "$(id -u)" -eq 0 ] && chown -R postgres: "$tls"
  eval "$(print_env "$dir")"
  export PGHOST PGPORT PGUSER PGPASSWORD
  psql -q -X -v ON_ERROR_STOP=1 -d postgres -c 'ALTER SYSTEM SET ssl = on' \
    -c "ALTER SYSTEM SET ssl_cert_file = '$tls/server.crt'" \
    -c "ALTER SYSTEM SET ssl_key_file = '$tls/server.key'" -c 'SELECT pg_reload_conf()' >/dev/null
  # The server takes the new settings a moment after the signal.
  local tries=0
  until psql -q -X -d "sslmode=require dbname=postgres" -c 'SELECT 1' >/dev/null 2>&1; do
    tries=$((tries + 1))
    [ $tries -lt 100 ] || { echo "pg-private: TLS did not come on" >&2; exit 1; }
    sleep 0.1
  done
  echo "$tls/ca.crt"
}

tls_only() {
  local dir=$1
  as_owner sed -i 's/^host\b/hostssl/' "$dir/data/pg_hba.conf"
  eval "$(print_env "$dir")"
  export PGHOST PGPORT PGUSER PGPASSWORD
  psql -q -X -v ON_ERROR_STOP=1 -d "sslmode=require dbname=postgres" -c 'SELECT pg_reload_conf()' \
    >/dev/null
  local tries=0
  while psql -q -X -d "sslmode=disable dbname=postgres" -c 'SELECT 1' >/dev/null 2>&1; do
    tries=$((tries + 1))
    [ $tries -lt 100 ] || { echo "pg-private: clear text is still let in" >&2; exit 1; }
    sleep 0.1
  done
}

stop_server() {
  local dir=$1 mode=$2
  [ -f "$dir/data/postmaster.pid" ] || return 0
  as_owner "$pgbin/pg_ctl" -D "$dir/data" -m "$mode" -w -t 60 stop >/dev/null 2>&1 || true
}

cmd=${1:-}; dir=${2:-}
[ -n "$cmd" ] && [ -n "$dir" ] || { sed -n '2,19p' "$0" >&2; exit 2; }
case "$cmd" in
  start) [ -d "$dir/data" ] || init_cluster "$dir"; start_server "$dir" ;;
  stop) stop_server "$dir" fast ;;
  kill) stop_server "$dir" immediate ;;
  quit) kill -QUIT "$(head -n 1 "$dir/data/postmaster.pid")" ;;
  env) print_env "$dir" ;;
  tls) tls_on "$dir" ;;
  tls-only) tls_only "$dir" ;;
  *) echo "pg-private: unknown command $cmd" >&2; exit 2 ;;
esac
