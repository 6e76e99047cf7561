# The part "standby" of bench/run-sync.sh, which sources this file (after part.sh) and calls
# part_standby: the console against the peer, inserting into fresh tables over a file of
# --standby-lines lines, on a server whose every commit waits for a synchronous standby behind a
# 20 ms link. The standby is a second private cluster (pg_basebackup of the first, run as the
# server's owner; scripts/pg-private.sh starts it as it starts the first) streaming through
# bench_delay_relay (10 ms each way), named in synchronous_standby_names with
# synchronous_commit on: a commit returns once the standby has its WAL on disk. Both programs
# reach the first server on the loopback. Before each run the standby has replayed everything.
# The standby and its relay are stopped and removed at the end of the part, and by the script's
# clean-up however it ends. Uses the script's own functions and variables.

standby_dir=
standby_name=bench_standby

# standby_cpu_set: where the standby and its relay run: a CPU of their own below the program's
# under --pin split or same, where the system puts them under none.
standby_cpu_set() {
  if [ "$pin" = none ] || [ "$last_cpu" -lt 2 ]; then return; fi
  echo "taskset -c $((last_cpu - 2))"
}

# free_port: a port of 127.0.0.1 that nothing listens on.
free_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 40000))
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "$port"; return; }
  done
}

# as_server_owner COMMAND...: COMMAND as the owner of the server's files (postgres when root).
as_server_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

# start_standby: the standby cloned from the running server, its relay, both running and
# streaming, and the server waiting for it at every commit.
start_standby() {
  local pgbin relay tries=0 password conninfo
  pgbin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
  standby_dir="$work/standby"
  other_servers+=("$standby_dir")
  mkdir -p "$standby_dir"
  chmod 700 "$standby_dir"
  [ "$(id -u)" -ne 0 ] || chown postgres: "$standby_dir"
  (umask 077 && cp "$work/pg/password" "$standby_dir/password")
  [ "$(id -u)" -ne 0 ] || chown postgres: "$standby_dir/password"
  free_port >"$standby_dir/port"
  PGPASSWORD=$PGPASSWORD as_server_owner "$pgbin/pg_basebackup" -h 127.0.0.1 -p "$PGPORT" \
    -U postgres -D "$standby_dir/data" -X stream --checkpoint=fast >"$work/basebackup.log" 2>&1 ||
    { echo "run-sync: pg_basebackup failed:" >&2; cat "$work/basebackup.log" >&2; exit 1; }
  rm -f "$work/standby-relay.port"
  $(standby_cpu_set) "$bin/bench_delay_relay" --to "$PGPORT" --delay-ms 10 --seconds 7200 \
    >"$work/standby-relay.port" &
  other_pids+=($!)
  for ((tries = 0; tries < 100; tries++)); do
    [ -s "$work/standby-relay.port" ] && break
    sleep 0.05
  done
  relay=$(head -1 "$work/standby-relay.port")
  # libpq's quoting inside the value, then the configuration file's around it.
  password=${PGPASSWORD//\\/\\\\}
  password=${password//\'/\\\'}
  conninfo="host=127.0.0.1 port=$relay user=postgres password='$password'"
  conninfo+=" application_name=$standby_name"
  as_server_owner touch "$standby_dir/data/standby.signal"
  printf "primary_conninfo = '%s'\n" "${conninfo//\'/\'\'}" |
    as_server_owner tee -a "$standby_dir/data/postgresql.auto.conf" >/dev/null
  TARVELO_PG_OPTIONS=$server_options $(standby_cpu_set) "$repo/scripts/pg-private.sh" start \
    "$standby_dir" >/dev/null
  admin -c "ALTER SYSTEM SET synchronous_standby_names = '$standby_name'" \
    -c 'SELECT pg_reload_conf()' >/dev/null
  for ((tries = 0; ; tries++)); do
    [ "$(admin -c "SELECT sync_state FROM pg_stat_replication
                   WHERE application_name = '$standby_name' AND state = 'streaming'")" != sync ] ||
      break
    [ $tries -lt 600 ] || { echo "run-sync: the standby did not come up as synchronous" >&2; exit 1; }
    sleep 0.1
  done
}

# stop_standby: the server no longer waits for a standby; the standby and its relay stopped and
# their folder removed.
stop_standby() {
  admin -c 'ALTER SYSTEM RESET synchronous_standby_names' -c 'SELECT pg_reload_conf()' >/dev/null
  stop_others
  standby_dir=
}

# caught_up: waits until the standby has replayed all the WAL the server has written.
caught_up() {
  local tries
  for ((tries = 0; tries < 6000; tries++)); do
    [ "$(admin -c "SELECT replay_lsn >= pg_current_wal_lsn() FROM pg_stat_replication
                   WHERE application_name = '$standby_name'")" != t ] || return 0
    sleep 0.05
  done
  echo "run-sync: the standby did not catch up" >&2
  exit 1
}

# standby_console FILE DB, standby_peer FILE DB: a run of either, the standby caught up first;
# the standby's CPU seconds during the run in $run_standby_cpu.
run_standby_cpu=0
standby_run() {
  local program=$1 before
  shift
  caught_up
  before=$(server_cpu "$standby_dir")
  "$program" "$@"
  run_standby_cpu=$(elapsed "$before" "$(server_cpu "$standby_dir")")
}
standby_console() { standby_run console "$@"; sconsole_scpu+=("$run_standby_cpu"); }
standby_peer() { standby_run peer "$@"; speer_scpu+=("$run_standby_cpu"); }

part_standby() {
  [ -x "$bin/bench_peer_csv" ] ||
    { echo "run-sync: $bin/bench_peer_csv is missing (build it first)" >&2; exit 1; }
  local file lines sconsole_scpu=() speer_scpu=()
  file=$(generate "$standby_lines")
  lines=$(line_count "$file")
  peer_cut "$file" >/dev/null
  section "The console against the peer with a synchronous standby behind a link of 10 ms each" \
    "way, $lines lines, inserting, median of $rounds rounds"
  start_standby
  echo "standby: $(admin -F ' ' -c "SELECT application_name, state, sync_state FROM pg_stat_replication")," \
    "synchronous_standby_names $(admin -c 'SHOW synchronous_standby_names'), synchronous_commit" \
    "$(admin -c 'SHOW synchronous_commit')"
  compare_inserting sconsole standby_console speer standby_peer "$file"
  stop_standby
  printf '%-7s %10s %9s %-21s\n' run "console s" "peer s" "console/peer [range]"
  printf '%-7s %10s %9s %-21s\n' insert "$(med sconsole ins)" "$(med speer ins)" \
    "$(ratio speer sconsole ins)"
  echo "server: console $(server_share sconsole ins), $sconsole_nins commits;" \
    "peer $(server_share speer ins), $speer_nins commits"
  printf 'standby CPU during the run: console %s s, peer %s s (medians)\n' \
    "$(echo "${sconsole_scpu[*]}" | median)" "$(echo "${speer_scpu[*]}" | median)"
  echo "rows: console $(table_rows bench_sconsole), peer $(table_rows bench_speer)"
  echo "console/peer: the console's whole life over psql's, the median of the rounds' own ratios" \
    "(target <= 1.0 at 1M lines); every commit waits for the standby's disk and the 20 ms link"
}
