#!/usr/bin/env bash
# Benchmarks of a synchronisation run, in one sitting on a private PostgreSQL server that is
# always stopped at the end. Each figure is the median of several rounds; programs compared in a
# ratio run alternately, in the same rounds, and the ratio is the median of the rounds' ratios.
#
#   bench/run-sync.sh [--build DIR] [--rounds N] [--pin split|same|none] [--fast]
#                     [--sizes "N..."] [--window-lines N] [--window-args "ARG..."]
#                     [--memory-lines "N..."] [--link-lines N] [--link-batches "N..."]
#                     [--printers K] [--printers-lines N] [--windows-build DIR] [--wine-lines N]
#                     [--analyze-limit SECONDS] [--floor-lines N] [--standby-lines N]
#                     [--console-args "ARG..."] [PART...]
#
# The server waits for its disk as a back office does: fsync, full_page_writes and
# synchronous_commit on. --fast starts it with fsync and full_page_writes off instead (the tests'
# server), for quick runs whose figures are not the durable ones.
#
# Parts (all but the last five by default, in this order):
#   decode  bench_decode: lines/s of the decoders and log lines, MB/s of the line pass and count
#   sync    console and bench_baseline over generated files of 2k, 20k and 200k lines (--sizes;
#           files of 200k lines and more get half the rounds): the run that inserts everything
#           and the second run that finds everything
#   window  the runs of a file of --window-lines lines (200000) through the real window against
#           the console, the window offscreen and then on a virtual X screen (Xvfb with openbox;
#           needs both); --window-args go to bench_window (its options for finding where the
#           time goes)
#   memory  peak RSS of the console over sparse files of 10k, 100k and 1M lines (one line in
#           ten a record), then over real ones of --memory-lines lines ("200000 1000000")
#   scale   the 20k-line runs when the tables already hold 1M coupons and 5M items
#   link    the console behind bench_delay_relay (10 ms each way, a 20 ms round trip) over a
#           file of --link-lines lines (5600) of which every other line was brought in before,
#           then over the same file again, with --batch 1 (one round) and the default batch
#           (up to 3 rounds; --link-batches "1 default" says which): wall time in round trips
#           per 1,000 lines; first, the console on an empty file over the same link: its wall
#           time in round trips (the start: log-in, first contact, locks)
#   dry     a dry run against the real run that follows it, the tables holding every other line
#           before: over files of 20k and 200k lines (seconds, peak RSS), then over the link
#           above and --link-lines lines (round trips per 1,000 lines)
#   reconcile  tarvelo-sync --reconcile against the finding run on a 1M-line file, in turns; its
#           round trips over the link of link; the peak RSS of both at 200k and 5M lines
#   printers  --printers K runs at once (6), each of another printer's file (mfd-gen seeds 1
#           to K, a series each) of --printers-lines lines (5000), over the link above, against
#           the run of the first file alone, in the same rounds, taking turns at going first:
#           the time of the K at once over the one alone, and whether the tables then hold
#           exactly what the K files bring in, nothing twice. Each run has a CPU of its own; the
#           server has its one CPU of --pin, then under --pin split one CPU a printer
#   analyze a first import of 1M lines into empty tables: runs during whose first 2 seconds
#           another session analyses both tables again and again, stopping at the first ANALYZE
#           that finds the item table written and none of its rows committed, and runs left
#           alone, taking turns: the slowest of the first over the median of the second. A run
#           still going after --analyze-limit seconds (300) is stopped there and counts as that
#           long. The server waits for its disk here even with --fast
#   window-wine  (not among the defaults) the Windows programs of --windows-build DIR (its
#           bin/, built by scripts/build-windows.sh) under wine over a file of --window-lines
#           lines, inserting into fresh tables: tarvelo-sync.exe, and TarveloMFD.exe on a
#           virtual X screen driven by keys as scripts/wine-window.sh drives it (connect, the
#           company code, "Sincronizar" to its closing box); the window's run over the
#           console's whole life. Needs wine, Xvfb, openbox, xdotool and ImageMagick's import;
#           leaves DIR/screenshot-wine-bench.png, the window at the end of its last run
#   console-wine  (not among the defaults) tarvelo-sync.exe of --windows-build DIR under wine,
#           started by cmd over a file of --wine-lines lines (200000), inserting into fresh
#           tables, its log to NUL against its log to a file (> run.log): the whole life of each,
#           in the same rounds, taking turns at going first. Needs wine
#   peer    (not among the defaults) the console against a DBA's hand-written load (COPY, then
#           INSERT ... SELECT, bench/peer/load.sql through psql), on the loopback and over the link
#           above, inserting and finding: bench/peer/part.sh says more
#   floor   (not among the defaults) the console's inserting run over --floor-lines lines
#           (1000000) against loading exactly the rows it stored, keys and all, by one COPY a
#           table in one transaction through psql: bench/peer/floor.sh says more
#   standby (not among the defaults) the console against the peer, --standby-lines lines
#           (1000000), on a server with a synchronous standby behind a 20 ms link:
#           bench/peer/standby.sh says more
#
# --console-args: options for every console run of every part, e.g. "--batch 5000".
#
# --pin: where the server and the programs run. split (the default): the server on the last
# CPU, the program on the one before, so every statement pays a cross-CPU wake-up, as it pays a
# network round trip in an office. same: both on the last CPU, so that the time is the CPU work
# of both sides and every microsecond the program spends shows. none: where the system puts them.
#
# Statements are counted by the server: the rise of pg_stat_database.xact_commit of the run's
# own database, in which nothing else runs. In autocommit each statement is one transaction;
# the count also holds the PREPAREs (one per statement kind, at most seven). Beside it each run
# leaves the server's CPU seconds during it (its processes', from /proc) and the WAL it wrote.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/.." && pwd)
build=$repo/build-bench
rounds=5
pin=split
sizes="2000 20000 200000"
window_args=
window_lines=200000
memory_lines="200000 1000000"
floor_lines=1000000
standby_lines=1000000
server_options="-c fsync=on -c full_page_writes=on -c synchronous_commit=on"
link_lines=5600
link_batches="1 default"
printers=6
printers_lines=5000
windows_build=$repo/build-windows
wine_lines=200000
analyze_limit=300
extra_console_args=()
parts=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --pin) pin=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    --fast) server_options=; shift ;;
    --window-lines) window_lines=$2; shift 2 ;;
    --window-args) window_args=$2; shift 2 ;;
    --memory-lines) memory_lines=$2; shift 2 ;;
    --floor-lines) floor_lines=$2; shift 2 ;;
    --standby-lines) standby_lines=$2; shift 2 ;;
    --link-lines) link_lines=$2; shift 2 ;;
    --link-batches) link_batches=$2; shift 2 ;;
    --printers) printers=$2; shift 2 ;;
    --printers-lines) printers_lines=$2; shift 2 ;;
    --windows-build) windows_build=$(cd "$2" && pwd); shift 2 ;;
    --wine-lines) wine_lines=$2; shift 2 ;;
    --analyze-limit) analyze_limit=$2; shift 2 ;;
    --console-args) read -r -a extra_console_args <<<"$2"; shift 2 ;;
    -h | --help) sed -n '2,81p' "$0"; exit 0 ;;
    -*) echo "run-sync: unknown option $1" >&2; exit 2 ;;
    *) parts+=("$1"); shift ;;
  esac
done
[ ${#parts[@]} -gt 0 ] || parts=(decode sync window memory scale link dry printers analyze)
last_cpu=$(($(nproc) - 1))
case "$pin" in
  split) server_cpu=(taskset -c "$last_cpu") client_cpu=(taskset -c $((last_cpu > 0 ? last_cpu - 1 : 0))) ;;
  same) server_cpu=(taskset -c "$last_cpu") client_cpu=(taskset -c "$last_cpu") ;;
  none) server_cpu=() client_cpu=() ;;
  *) echo "run-sync: --pin takes split, same or none" >&2; exit 2 ;;
esac
bin=$build/bin
for program in bench_decode bench_baseline bench_window bench_delay_relay tarvelo-sync mfd-gen; do
  [ -x "$bin/$program" ] || { echo "run-sync: $bin/$program is missing (build it first)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tarvelo-bench.XXXXXX")
chmod 711 "$work"
relay_pid=
screen_pids=()
wine_up=
# stop_screen: the window program, the virtual screen and the wine server of window, window-wine
# and console-wine, if up.
stop_screen() {
  local pid
  for pid in "${screen_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -z "$wine_up" ] || wineserver -k 2>/dev/null || true
  for pid in "${screen_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  screen_pids=() wine_up=
  unset DISPLAY
}

# stop_private DIR: the private server of DIR stopped, however it stands.
stop_private() {
  "$repo/scripts/pg-private.sh" stop "$1" >/dev/null 2>&1 ||
    "$repo/scripts/pg-private.sh" kill "$1" >/dev/null 2>&1 || true
  local pidfile="$1/data/postmaster.pid"
  [ -f "$pidfile" ] && kill -9 "$(head -1 "$pidfile")" 2>/dev/null || true
}

# Servers and helper processes a part starts besides the main server (the standby and its
# relay); stopped, and the servers' folders removed, however the script ends.
other_servers=()
other_pids=()
stop_others() {
  local pid dir
  for pid in "${other_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for dir in "${other_servers[@]}"; do stop_private "$dir"; rm -rf "$dir"; done
  other_servers=() other_pids=()
}

cleanup() {
  [ -z "$relay_pid" ] || kill "$relay_pid" 2>/dev/null || true
  stop_others
  stop_screen
  stop_private "$work/pg"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The server's processes, and every session it forks later, keep the CPU it starts on.
TARVELO_PG_OPTIONS=$server_options "${server_cpu[@]}" "$repo/scripts/pg-private.sh" start \
  "$work/pg" >/dev/null
set -a
eval "$("$repo/scripts/pg-private.sh" env "$work/pg")"
set +a
mkdir -p "$work/files" "$work/console" "$work/window"
cp "$bin/tarvelo-sync" "$work/console/"

admin() { psql -X -q -A -t -v ON_ERROR_STOP=1 -d postgres "$@"; }

# No autovacuum: its workers share the server's CPU and would land inside one program's run
# and not the other's. Every part starts from tables that are analysed or empty.
admin -c 'ALTER SYSTEM SET autovacuum = off' -c 'SELECT pg_reload_conf()' >/dev/null

# fresh_db NAME [TEMPLATE]: NAME as a new copy of TEMPLATE (the empty back-office tables).
# A first session builds its catalogue cache file, as a database in use has one, so that no
# measured run pays for that.
fresh_db() {
  admin -c "SET client_min_messages = warning" -c "DROP DATABASE IF EXISTS \"$1\" WITH (FORCE)" \
    -c "CREATE DATABASE \"$1\" TEMPLATE \"${2:-tarvelo_template}\" STRATEGY FILE_COPY" >/dev/null
  psql -X -q -d "$1" \
    -c 'SELECT (SELECT 1 FROM sys_cupom_doc LIMIT 1), (SELECT 1 FROM sys_cupom_pro LIMIT 1)' >/dev/null
}

# commits DB: transactions committed in DB so far, once its last session has gone.
commits() {
  local tries=0
  while [ "$(admin -c "SELECT count(*) FROM pg_stat_activity WHERE datname = '$1'")" != 0 ]; do
    tries=$((tries + 1)); [ $tries -lt 500 ] || break; sleep 0.01
  done
  admin -c "SELECT xact_commit FROM pg_stat_database WHERE datname = '$1'"
}

# server_cpu DIR: the CPU seconds the processes of the server of DIR have used so far, those of
# the sessions that ended included (the postmaster's reaped children).
server_cpu() {
  local postmaster
  postmaster=$(head -1 "$1/data/postmaster.pid")
  { cat /proc/[0-9]*/stat 2>/dev/null || true; } | awk -v pm="$postmaster" -v hz="$(getconf CLK_TCK)" '{
    pid = $1; line = $0; sub(/^.*\) /, "", line); split(line, f, " ")
    if (pid == pm) t += f[12] + f[13] + f[14] + f[15]; else if (f[2] == pm) t += f[12] + f[13]
  } END { printf "%.2f\n", t / hz }'
}

# mark DB, then since_mark DB: what the server did for DB between the two, once DB's sessions
# have gone: $run_commits (transactions committed in DB), $run_cpu (the server's CPU seconds,
# its own processes as well as DB's sessions), $run_wal (bytes of WAL written, by anyone).
mark_commits=0 mark_cpu=0 mark_wal=0 run_commits=0 run_cpu=0 run_wal=0
mark() {
  mark_commits=$(commits "$1")
  mark_cpu=$(server_cpu "$work/pg")
  mark_wal=$(admin -c "SELECT pg_wal_lsn_diff(pg_current_wal_lsn(), '0/0')::bigint")
}
since_mark() {
  run_commits=$(($(commits "$1") - mark_commits))
  run_cpu=$(elapsed "$mark_cpu" "$(server_cpu "$work/pg")")
  run_wal=$(($(admin -c "SELECT pg_wal_lsn_diff(pg_current_wal_lsn(), '0/0')::bigint") - mark_wal))
}

# generate LINES: a realistic file of that many lines (mfd-gen, seed 1); prints its path.
generate() {
  local file="$work/files/mfd-$1.txt"
  [ -f "$file" ] || "$bin/mfd-gen" --seed 1 --lines "$1" --output "$file" 2>/dev/null
  echo "$file"
}

# sparse LINES: LINES lines of which about one in ten is a coupon or an item; the others are
# copies of a payment line (E21), which the run only counts.
sparse() {
  local file="$work/files/sparse-$1.txt" real
  if [ ! -f "$file" ]; then
    real=$(generate $(($1 / 10)))
    awk 'NR == FNR { if (filler == "" && /^E21/) filler = $0; next }
         { print; if (!/^EAD/) for (i = 0; i < 9; i++) print filler }' "$real" "$real" >"$file"
  fi
  echo "$file"
}

now() { echo "$EPOCHREALTIME"; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", b - a }'; }
median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{ v[NR] = $1 } END {
  if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2];
  else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
div() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) print "nan"; else printf "%.3f", a / b }'; }
line_count() { grep -c '' "$1"; }

# Each run below leaves "seconds statements" in $result; the baseline adds the seconds of its
# statements alone.
result=

# console FILE DB [RSS-FILE]: one run of tarvelo-sync, as an operator would script it; its
# whole life by the wall clock (start, line count, log-in, the statements, the log on a file).
# console_args go to it as well; a command in $alongside starts in the background with the run
# and is waited for after it. A run still going after $console_limit seconds, when set, is
# stopped there, and $stopped is then 1.
console_args=()
alongside=
console_limit=
stopped=0
console() {
  local file=$1 db=$2 start end
  printf '[postgres]\nserver=127.0.0.1\nport=%s\ndatabase=%s\nuser=postgres\n' "$PGPORT" "$db" \
    >"$work/console/TarveloMFD.ini"
  chmod 600 "$work/console/TarveloMFD.ini"
  local run=("${client_cpu[@]}" "$work/console/tarvelo-sync" --empresa 1 "${console_args[@]}"
    "${extra_console_args[@]}" "$file")
  [ -z "${3:-}" ] || run=(/usr/bin/time -f '%M' -o "$3" "${run[@]}")
  [ -z "$console_limit" ] || run=(timeout -k 30 "$console_limit" "${run[@]}")
  mark "$db"
  start=$(now)
  local beside= status=0
  [ -z "$alongside" ] || { $alongside & beside=$!; }
  "${run[@]}" >"$work/console/out.log" 2>"$work/console/err.log" || status=$?
  end=$(now)
  [ -z "$beside" ] || wait "$beside" || true
  stopped=$([ -n "$console_limit" ] && [ "$status" = 124 ] && echo 1 || echo 0)
  [ "$stopped" = 1 ] || grep -q 'Sincronização concluída !' "$work/console/err.log" ||
    { echo "run-sync: the console run failed:" >&2; cat "$work/console/err.log" >&2; exit 1; }
  since_mark "$db"
  result="$(elapsed "$start" "$end") $run_commits"
}

# baseline FILE DB: the same statements straight through libpq. Its whole life by the wall
# clock, as the console's, less the time it spends reading and decoding the file before it logs
# in: start, log-in, PREPAREs, the statements.
baseline() {
  local out start end
  mark "$2"
  start=$(now)
  out=$("${client_cpu[@]}" "$bin/bench_baseline" --database "$2" --empresa 1 "$1")
  end=$(now)
  since_mark "$2"
  result="$(awk -v a="$start" -v b="$end" '{ for (i = 1; i <= NF; i++) {
      split($i, kv, "="); v[kv[1]] = kv[2] } }
    END { printf "%.4f", b - a - v["prep_seconds"] }' <<<"$out") \
$run_commits $(sed 's/.* seconds=\([0-9.]*\).*/\1/' <<<"$out")"
}

# window FILE DB: the run through Form1 on the Qt platform $window_platform (offscreen, or xcb
# on the virtual screen of start_x): the connect action and the run, by its own clock.
window_platform=offscreen
window() {
  local out
  ln -sf "$1" "$work/window/MFD.txt"
  mark "$2"
  out=$(QT_QPA_PLATFORM=$window_platform "${client_cpu[@]}" "$bin/bench_window" \
    --folder "$work/window" --server 127.0.0.1 --password "$PGPASSWORD" --port "$PGPORT" \
    --database "$2" --empresa 1 $window_args 2>/dev/null) ||
    { echo "run-sync: the window run failed: $out" >&2; exit 1; }
  since_mark "$2"
  result="$(awk '{ for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] } }
    END { printf "%.4f", v["connect_seconds"] + v["run_seconds"] }' <<<"$out") $run_commits"
}

# pair KEY PROGRAM FILE TEMPLATE: an inserting run of PROGRAM into a fresh copy of TEMPLATE,
# then the finding run. Appends the seconds to ${KEY}_ins and ${KEY}_find (and the seconds of
# the statements alone, where the program tells them, to ${KEY}_stmt_ins and _find, the
# server's CPU seconds to ${KEY}_cpu_ins and _find, its WAL bytes to ${KEY}_wal_ins and _find)
# and keeps the statements in ${KEY}_nins and ${KEY}_nfind.
pair() {
  local key=$1 db="bench_$1" run fields
  fresh_db "$db" "$4"
  for run in ins find; do
    "$2" "$3" "$db"
    read -r -a fields <<<"$result"
    eval "${key}_$run+=(${fields[0]}) ${key}_n$run=${fields[1]}"
    eval "${key}_cpu_$run+=($run_cpu) ${key}_wal_$run+=($run_wal)"
    [ ${#fields[@]} -lt 3 ] || eval "${key}_stmt_$run+=(${fields[2]})"
  done
}

# compare A PROGRAM-A B PROGRAM-B FILE TEMPLATE-A [TEMPLATE-B]: rounds of pair A and pair B,
# taking turns at going first.
compare() {
  local r
  reset "$1" "$3"
  for ((r = 1; r <= rounds; r++)); do
    if ((r % 2)); then
      pair "$1" "$2" "$5" "$6"; pair "$3" "$4" "$5" "${7:-$6}"
    else
      pair "$3" "$4" "$5" "${7:-$6}"; pair "$1" "$2" "$5" "$6"
    fi
  done
}

# single KEY PROGRAM FILE: an inserting run of PROGRAM into fresh tables, kept as pair keeps it.
single() {
  local key=$1 db="bench_$1" fields
  fresh_db "$db"
  "$2" "$3" "$db"
  read -r -a fields <<<"$result"
  eval "${key}_ins+=(${fields[0]}) ${key}_nins=${fields[1]}"
  eval "${key}_cpu_ins+=($run_cpu) ${key}_wal_ins+=($run_wal)"
}

# compare_inserting A PROGRAM-A B PROGRAM-B FILE: rounds of single A and single B, taking turns
# at going first.
compare_inserting() {
  local r
  reset "$1" "$3"
  for ((r = 1; r <= rounds; r++)); do
    if ((r % 2)); then
      single "$1" "$2" "$5"; single "$3" "$4" "$5"
    else
      single "$3" "$4" "$5"; single "$1" "$2" "$5"
    fi
  done
}

reset() {
  local key
  for key in "$@"; do
    eval "${key}_ins=() ${key}_find=() ${key}_stmt_ins=() ${key}_stmt_find=() ${key}_nins=0" \
      "${key}_nfind=0 ${key}_cpu_ins=() ${key}_cpu_find=() ${key}_wal_ins=() ${key}_wal_find=()"
  done
}

# med KEY RUN: the median seconds of ${KEY}_${RUN}.
med() { eval "echo \${${1}_$2[*]}" | median; }

# server_share KEY RUN: the median of the rounds' server CPU over their wall time, as a
# percentage, and the median WAL they wrote in MB: "NN% W MB".
server_share() {
  local a b i shares=()
  eval "a=(\${${1}_$2[*]}) b=(\${${1}_cpu_$2[*]})"
  for i in "${!a[@]}"; do shares+=("$(div "${b[$i]}" "${a[$i]}")"); done
  printf '%.0f%% %.1f MB' "$(div "$(echo "${shares[*]}" | median)" 0.01)" \
    "$(div "$(med "${1}_wal" "$2")" 1048576)"
}

# ratios A B RUN [OFFSET]: each round's seconds of B over A's (less OFFSET seconds).
ratios() {
  local a b i
  eval "a=(\${${1}_$3[*]}) b=(\${${2}_$3[*]})"
  for i in "${!a[@]}"; do
    div "${b[$i]}" "$(awk -v x="${a[$i]}" -v y="${4:-0}" 'BEGIN { print x - y }')"
    echo
  done
}
# ratio A B RUN [OFFSET]: their median, and the lowest and highest in brackets.
ratio() {
  ratios "$@" | sort -g | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.3f [%.2f-%.2f]", m, v[1], v[NR] }'
}

run_name() { [ "$1" = ins ] && echo insert || echo find; }

section() { printf '\n== %s\n' "$*"; }

part_decode() {
  local repetitions=$((rounds < 3 ? 3 : rounds))
  section "Decoding and reading (bench_decode, median of $repetitions repetitions)"
  "${client_cpu[@]}" "$bin/bench_decode" --benchmark_repetitions="$repetitions" \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null | awk -F, '
    $1 ~ /_median"?$/ {
      gsub(/"/, "", $1); sub(/_median$/, "", $1)
      if ($7 != "") printf "%-22s %10.2f M lines/s\n", $1, $7 / 1e6
      else printf "%-22s %10.1f MB/s\n", $1, $6 / 1e6
    }'
}

part_sync() {
  section "End to end: console against the baseline (median of $rounds rounds)"
  local empty fixed=()
  empty="$work/files/empty.txt"
  : >"$empty"
  fresh_db bench_fixed
  for ((r = 1; r <= rounds; r++)); do console "$empty" bench_fixed; fixed+=("${result% *}"); done
  fixed=$(echo "${fixed[*]}" | median)
  printf 'console on an empty file (start, count, log-in, first statement): %.1f ms\n' \
    "$(div "$fixed" 0.001)"
  printf '%-7s %-6s %9s %9s %8s %8s %9s %-19s %-19s %s\n' lines run "console s" "base s" \
    "lines/s" "stmts/s" "base st/s" "ratio [range]" "statements alone" statements
  local n file lines run saved=$rounds cs bs cn bn
  for n in $sizes; do
    file=$(generate $n)
    lines=$(line_count "$file")
    [ $n -lt 200000 ] || rounds=$(((rounds + 1) / 2))
    compare console console baseline baseline "$file" tarvelo_template
    rounds=$saved
    for run in ins find; do
      cs=$(med console $run) bs=$(med baseline $run)
      eval "cn=\$console_n$run bn=\$baseline_n$run"
      printf '%-7s %-6s %9s %9s %8.0f %8.0f %9.0f %-19s %-19s %s\n' "$lines" "$(run_name $run)" \
        "$cs" "$bs" "$(div "$lines" "$cs")" "$(div "$cn" "$cs")" "$(div "$bn" "$bs")" \
        "$(ratio console baseline $run)" "$(ratio console baseline_stmt $run "$fixed")" \
        "$cn$([ "$cn" = "$bn" ] || echo " (baseline $bn)")"
    done
  done
  echo "ratio: the console's lines/s over the baseline's, both by their whole life (target >= 5);"
  echo "statements alone: the console less its time on an empty file, against the baseline's"
  echo "statements without its start, log-in and PREPAREs. The baseline sends one statement a"
  echo "look-up and an insert, the console a batch's look-ups and its inserts in one each."
}

part_window() {
  local file run lines
  needs window Xvfb openbox
  file=$(generate "$window_lines")
  lines=$(line_count "$file")
  section "The window${window_args:+ ($window_args)} against the console, $lines lines," \
    "offscreen and on Xvfb (median of $rounds rounds)"
  printf '%-9s %-7s %10s %10s %s\n' platform run "console s" "window s" "ratio [range]"
  for window_platform in offscreen xcb; do
    [ "$window_platform" = offscreen ] || start_x window
    compare console console window window "$file" tarvelo_template
    for run in ins find; do
      printf '%-9s %-7s %10s %10s %s\n' \
        "$([ "$window_platform" = xcb ] && echo Xvfb || echo offscreen)" "$(run_name $run)" \
        "$(med console $run)" "$(med window $run)" "$(ratio console window $run)"
    done
  done
  stop_screen
  window_platform=offscreen
  echo "ratio: the window's connect action and run over the console's whole life (target <= 1.25);"
  echo "Xvfb: the window on the xcb platform, on a virtual screen with openbox"
}

# memory_peak FILE: in $peak the largest peak RSS in KB of the console's inserting run over FILE,
# of $rss_rounds rounds into fresh tables; in $secs the median of their seconds.
memory_peak() {
  local r rss times=()
  peak=0
  for ((r = 1; r <= rss_rounds; r++)); do
    fresh_db bench_memory
    console "$1" bench_memory "$work/rss"
    rss=$(tail -1 "$work/rss")
    [ "$rss" -le "$peak" ] || peak=$rss
    times+=("${result% *}")
  done
  secs=$(echo "${times[*]}" | median)
}

part_memory() {
  local n file peak first= second= secs rss_rounds=$((rounds < 3 ? rounds : 3)) real=()
  section "Peak RSS of the console, inserting run (largest of $rss_rounds rounds)"
  printf '%-9s %-7s %9s %9s\n' lines file "RSS MB" seconds
  for n in 10000 100000 1000000; do
    file=$(sparse $n)
    memory_peak "$file"
    if [ -z "$first" ]; then first=$peak; elif [ -z "$second" ]; then second=$peak; fi
    printf '%-9s %-7s %9.1f %9s\n' "$(line_count "$file")" sparse "$(div "$peak" 1024)" "$secs"
  done
  # The first file's 1,000 records are less than one batch of the default size, the second's
  # 10,000 one batch; a run holds up to six batches at once (those whose look-ups are on their
  # way, and those of the two inserts on theirs), which the third file fills.
  printf 'growth from the first file to the last: %.1f MB, from the second: %.1f MB\n' \
    "$(div $((peak - first)) 1024)" "$(div $((peak - second)) 1024)"
  for n in $memory_lines; do
    file=$(generate $n)
    memory_peak "$file"
    real+=("$peak")
    printf '%-9s %-7s %9.1f %9s\n' "$(line_count "$file")" real "$(div "$peak" 1024)" "$secs"
  done
  local highest
  highest=$(printf '%s\n' "${real[@]}" | sort -n | tail -1)
  printf 'real files: growth from the first to the last %.1f MB, the highest %.1f MB' \
    "$(div $((real[-1] - real[0])) 1024)" "$(div "$highest" 1024)"
  echo " (target: flat, at most 47 MB)"
}

part_scale() {
  section "Scale: 20k lines into full tables against empty ones (median of $rounds rounds)"
  local file lines run start
  file=$(generate 20000)
  lines=$(line_count "$file")
  start=$(now)
  fresh_db bench_full_template
  psql -X -q -v ON_ERROR_STOP=1 -d bench_full_template -f "$here/fill-tables.sql" >/dev/null
  printf 'tables filled in %.0f s: %s coupons, %s items\n' "$(elapsed "$start" "$(now)")" \
    "$(psql -XAtqd bench_full_template -c 'SELECT count(*) FROM sys_cupom_doc')" \
    "$(psql -XAtqd bench_full_template -c 'SELECT count(*) FROM sys_cupom_pro')"
  compare empty console full console "$file" tarvelo_template bench_full_template
  compare bempty baseline bfull baseline "$file" tarvelo_template bench_full_template
  printf '%-7s %11s %11s %-19s %s\n' run "empty µs/l" "full µs/l" "ratio [range]" \
    "baseline ratio [range]"
  for run in ins find; do
    printf '%-7s %11.1f %11.1f %-19s %s\n' "$(run_name $run)" \
      "$(div "$(med empty $run)" "$(div "$lines" 1000000)")" \
      "$(div "$(med full $run)" "$(div "$lines" 1000000)")" \
      "$(ratio empty full $run)" "$(ratio bempty bfull $run)"
  done
  echo "ratio: the console's time per line with full tables over empty ones (target <= 1.2)"
  admin -c 'DROP DATABASE bench_full_template' >/dev/null
}

table_rows() {
  echo "$(psql -XAtqd "$1" -c 'SELECT count(*) FROM sys_cupom_doc') coupons," \
    "$(psql -XAtqd "$1" -c 'SELECT count(*) FROM sys_cupom_pro') items"
}

# start_relay: bench_delay_relay in front of the server, 10 ms each way; its port in
# $relay_port, its process in $relay_pid.
relay_port=
start_relay() {
  local r
  # A port file of an earlier relay would be read before this one writes its own.
  rm -f "$work/relay.port"
  "$bin/bench_delay_relay" --to "$PGPORT" --delay-ms 10 --seconds 7200 >"$work/relay.port" &
  relay_pid=$!
  for ((r = 0; r < 100; r++)); do [ -s "$work/relay.port" ] && break; sleep 0.05; done
  relay_port=$(head -1 "$work/relay.port")
}

# half FILE: its odd lines, the part an earlier run brought in; prints the path.
half() {
  local half="$work/files/half-$(basename "$1")"
  [ -f "$half" ] || awk 'NR % 2' "$1" >"$half"
  echo "$half"
}

part_link() {
  local file half lines batch r run seconds n link_rounds=$((rounds < 3 ? rounds : 3))
  file=$(generate "$link_lines")
  lines=$(line_count "$file")
  half=$(half "$file")
  section "Over a link of 10 ms each way: $lines lines, every other one stored before"
  start_relay
  local empty="$work/files/empty.txt" starts=()
  : >"$empty"
  fresh_db bench_link
  console_args=(--port "$relay_port")
  for ((r = 1; r <= rounds; r++)); do console "$empty" bench_link; starts+=("${result% *}"); done
  printf 'an empty file: %.1f round trips (its wall time over 20 ms, median of %d runs;' \
    "$(div "$(echo "${starts[*]}" | median)" 0.020)" "$rounds"
  echo " target <= 6)"
  printf '%-6s %-6s %9s %11s %s\n' batch run seconds "RTTs/1000" rows
  for batch in $link_batches; do
    n=$([ $batch = 1 ] && echo 1 || echo "$link_rounds")
    reset "link"
    for ((r = 1; r <= n; r++)); do
      fresh_db bench_link
      console_args=()
      console "$half" bench_link
      console_args=(--port "$relay_port")
      [ $batch = default ] || console_args+=(--batch "$batch")
      for run in ins find; do
        console "$file" bench_link
        eval "link_$run+=(${result% *})"
        cp "$work/console/out.log" "$work/link-$batch-$run.log"
      done
    done
    for run in ins find; do
      seconds=$(med link $run)
      printf '%-6s %-6s %9s %11.1f %s\n' "$batch" "$(run_name $run)" "$seconds" \
        "$(div "$(div "$seconds" 0.020)" "$(div "$lines" 1000)")" \
        "$(table_rows bench_link)"
    done
  done
  kill "$relay_pid" 2>/dev/null || true
  relay_pid=
  console_args=()
  for run in ins find; do
    [ -f "$work/link-1-$run.log" ] && [ -f "$work/link-default-$run.log" ] || continue
    cmp -s "$work/link-1-$run.log" "$work/link-default-$run.log" &&
      echo "$(run_name $run) run: the same log with either batch size" ||
      echo "$(run_name $run) run: the logs differ"
  done
  echo "RTTs/1000: the run's wall time over the 20 ms round trip, per 1,000 lines (target <= 2"
  echo "with the default batch on the 5,600-line file)"
}

# dry_then_real FILE [RSS-FILE]: into a fresh database holding every other line of FILE, a dry
# run and then the real run; their seconds in $dry_seconds and $real_seconds, their peak RSS
# (with RSS-FILE) in $dry_rss and $real_rss, KB.
dry_then_real() {
  local mode
  fresh_db bench_dry
  local args=("${console_args[@]}")
  console_args=()
  console "$(half "$1")" bench_dry
  for mode in dry real; do
    console_args=("${args[@]}")
    [ $mode = real ] || console_args+=(--dry-run)
    console "$1" bench_dry ${2:+"$2"}
    eval "${mode}_seconds=${result% *}"
    [ -z "${2:-}" ] || eval "${mode}_rss=$(tail -1 "$2")"
  done
  console_args=("${args[@]}")
}

part_dry() {
  local n file r lines dry real dry_peak real_peak link_rounds=$((rounds < 3 ? rounds : 3))
  section "A dry run, then the real run; every other line stored before (median of $rounds" \
    "rounds, RSS the largest)"
  printf '%-8s %9s %9s %9s %9s\n' lines "dry s" "real s" "dry MB" "real MB"
  for n in 20000 200000; do
    file=$(generate $n)
    dry=() real=() dry_peak=0 real_peak=0
    for ((r = 1; r <= rounds; r++)); do
      dry_then_real "$file" "$work/rss"
      dry+=("$dry_seconds") real+=("$real_seconds")
      [ "$dry_rss" -le "$dry_peak" ] || dry_peak=$dry_rss
      [ "$real_rss" -le "$real_peak" ] || real_peak=$real_rss
    done
    printf '%-8s %9s %9s %9.1f %9.1f\n' "$(line_count "$file")" "$(echo "${dry[*]}" | median)" \
      "$(echo "${real[*]}" | median)" "$(div "$dry_peak" 1024)" "$(div "$real_peak" 1024)"
  done
  file=$(generate "$link_lines")
  lines=$(line_count "$file")
  section "The same over a link of 10 ms each way, $lines lines (median of $link_rounds rounds)"
  start_relay
  dry=() real=()
  for ((r = 1; r <= link_rounds; r++)); do
    console_args=(--port "$relay_port")
    dry_then_real "$file"
    dry+=("$dry_seconds") real+=("$real_seconds")
  done
  console_args=()
  kill "$relay_pid" 2>/dev/null || true
  relay_pid=
  printf '%-5s %9s %11s\n' run seconds "RTTs/1000"
  for run in dry real; do
    seconds=$(eval "echo \${${run}[*]}" | median)
    printf '%-5s %9s %11.1f\n' "$run" "$seconds" "$(div "$(div "$seconds" 0.020)" "$(div "$lines" 1000)")"
  done
}

# reconcile_run FILE DB [RSS-FILE]: one tarvelo-sync --reconcile, timed as console() times a
# run; console_args go to it as well. It must find the file and the tables agree.
reconcile_run() {
  printf '[postgres]\nserver=127.0.0.1\nport=%s\ndatabase=%s\nuser=postgres\n' "$PGPORT" "$2" \
    >"$work/console/TarveloMFD.ini"
  chmod 600 "$work/console/TarveloMFD.ini"
  local run=("${client_cpu[@]}" "$work/console/tarvelo-sync" --empresa 1 --reconcile
    "${console_args[@]}" "${extra_console_args[@]}" "$1") start end status=0
  [ -z "${3:-}" ] || run=(/usr/bin/time -f '%M' -o "$3" "${run[@]}")
  start=$(now)
  "${run[@]}" >"$work/console/out.log" 2>"$work/console/err.log" || status=$?
  end=$(now)
  [ "$status" = 0 ] ||
    { echo "run-sync: the reconcile ended with $status:" >&2; cat "$work/console/err.log" >&2; exit 1; }
  result=$(elapsed "$start" "$end")
}

# A reconcile against the finding run on the same file, into tables that hold the whole file:
# the time, in turns within the same rounds, on the loopback; the round trips over the link of
# `link`; the peak RSS of both from 200k to 5M lines.
part_reconcile() {
  local file n r lines find=() rec=() ratios=() rss_find rss_rec
  file=$(generate 1000000)
  lines=$(line_count "$file")
  section "A reconcile and the finding run, $lines lines, the tables holding them (median of" \
    "$rounds rounds)"
  fresh_db bench_reconcile
  console "$file" bench_reconcile
  for ((r = 1; r <= rounds; r++)); do
    if ((r % 2)); then
      console "$file" bench_reconcile; find+=("${result% *}")
      reconcile_run "$file" bench_reconcile; rec+=("$result")
    else
      reconcile_run "$file" bench_reconcile; rec+=("$result")
      console "$file" bench_reconcile; find+=("${result% *}")
    fi
    ratios+=("$(div "${rec[-1]}" "${find[-1]}")")
  done
  printf 'finding run %s s, reconcile %s s, reconcile / finding %s [%s-%s] (target <= 2)\n' \
    "$(echo "${find[*]}" | median)" "$(echo "${rec[*]}" | median)" \
    "$(echo "${ratios[*]}" | median)" "$(echo "${ratios[*]}" | tr ' ' '\n' | sort -g | head -1)" \
    "$(echo "${ratios[*]}" | tr ' ' '\n' | sort -g | tail -1)"
  section "Over a link of 10 ms each way"
  start_relay
  printf '%-8s %9s %11s\n' lines seconds "RTTs/1000"
  for n in "$link_lines" 200000; do
    file=$(generate "$n")
    fresh_db bench_reconcile
    console "$file" bench_reconcile
    console_args=(--port "$relay_port")
    rec=()
    for ((r = 1; r <= rounds; r++)); do reconcile_run "$file" bench_reconcile; rec+=("$result"); done
    console_args=()
    printf '%-8s %9s %11.2f\n' "$(line_count "$file")" "$(echo "${rec[*]}" | median)" \
      "$(div "$(div "$(echo "${rec[*]}" | median)" 0.020)" "$(div "$(line_count "$file")" 1000)")"
  done
  kill "$relay_pid" 2>/dev/null || true
  relay_pid=
  echo "RTTs/1000: the reconcile's wall time over the 20 ms round trip, per 1,000 lines (target <= 2)"
  section "Peak RSS, the tables holding the file"
  printf '%-8s %10s %12s\n' lines "find MB" "reconcile MB"
  for n in 200000 5000000; do
    file=$(generate "$n")
    fresh_db bench_reconcile
    console "$file" bench_reconcile
    console "$file" bench_reconcile "$work/rss"
    rss_find=$(tail -1 "$work/rss")
    reconcile_run "$file" bench_reconcile "$work/rss"
    rss_rec=$(tail -1 "$work/rss")
    printf '%-8s %10.1f %12.1f\n' "$(line_count "$file")" "$(div "$rss_find" 1024)" \
      "$(div "$rss_rec" 1024)"
    rm -f "$file"
  done
}

# --- printers: the runs of several printers at once.

# printer_file K: the file of printer K, --printers-lines lines of mfd-gen's seed K; prints its
# path. What mfd-gen says it holds is in the same path with .sum.
printer_file() {
  local file="$work/files/printer-$1-$printers_lines.txt"
  [ -f "$file" ] ||
    "$bin/mfd-gen" --seed "$1" --lines "$printers_lines" --output "$file" 2>"$file.sum"
  echo "$file"
}

# printer_folder K DB: a console's folder for printer K, its settings naming DB behind the
# relay; prints its path.
printer_folder() {
  local folder="$work/printer-$1"
  mkdir -p "$folder"
  [ -x "$folder/tarvelo-sync" ] || cp "$bin/tarvelo-sync" "$folder/"
  printf '[postgres]\nserver=127.0.0.1\nport=%s\ndatabase=%s\nuser=postgres\n' "$relay_port" "$2" \
    >"$folder/TarveloMFD.ini"
  chmod 600 "$folder/TarveloMFD.ini"
  echo "$folder"
}

# printer_cpu K: where the run of printer K (from 0) goes. Each printer is a PC of its own, so
# with --pin split each run has a CPU of its own below the server's, as far as there are CPUs;
# otherwise as --pin says.
printer_cpu() {
  if [ "$pin" = split ] && [ "$last_cpu" -gt 1 ]; then
    echo "taskset -c $((last_cpu - 1 - $1 % last_cpu))"
  else
    echo "${client_cpu[*]}"
  fi
}

# printers_at_once N DB: the runs of printers 1 to N, each in its own folder, started together
# into a fresh DB; from the first start to the last end by the wall clock, in $result.
printers_at_once() {
  local n=$1 db=$2 k start folders=() files=() pids=()
  fresh_db "$db"
  for ((k = 1; k <= n; k++)); do
    folders+=("$(printer_folder $k "$db")") files+=("$(printer_file $k)")
  done
  start=$(now)
  for ((k = 0; k < n; k++)); do
    $(printer_cpu $k) "${folders[$k]}/tarvelo-sync" --empresa 1 "${files[$k]}" \
      >"${folders[$k]}/out.log" 2>"${folders[$k]}/err.log" &
    pids+=($!)
  done
  for k in "${pids[@]}"; do wait "$k" || true; done
  result=$(elapsed "$start" "$(now)")
  for ((k = 0; k < n; k++)); do
    grep -q 'Sincronização concluída !' "${folders[$k]}/err.log" ||
      { echo "run-sync: printer $((k + 1))'s run failed:" >&2; cat "${folders[$k]}/err.log" >&2
        exit 1; }
  done
}

# printers_exact N DB: "exact" when DB holds as many coupons and items as the files of printers
# 1 to N bring in (mfd-gen's count of coupons and of items of open coupons to bring in) and none
# twice; what it holds otherwise.
printers_exact() {
  local n=$1 db=$2 k coupons=0 items=0 c i held doubled
  for ((k = 1; k <= n; k++)); do
    read -r c i < <(sed 's/.* lines, \([0-9]*\) coupons.* \([0-9]*\) of open coupons.*/\1 \2/' \
      "$(printer_file $k).sum")
    coupons=$((coupons + c)) items=$((items + i))
  done
  held=$(table_rows "$db")
  doubled=$(psql -XAtqd "$db" -c "SELECT (SELECT count(*) FROM (SELECT 1 FROM sys_cupom_doc
      GROUP BY dcf_numero_cupom, dcf_serie_ecf HAVING count(*) > 1) AS d) + (SELECT count(*)
      FROM (SELECT 1 FROM sys_cupom_pro GROUP BY pcf_numero, pcf_item HAVING count(*) > 1) AS i)")
  if [ "$held" = "$coupons coupons, $items items" ] && [ "$doubled" = 0 ]; then
    echo exact
  else
    echo "$held, $doubled held twice, where $coupons coupons and $items items belong"
  fi
}

# printers_server_cpus: the CPUs a central back office gives the runs of --printers printers at
# once under --pin split: one each, the last CPU and those below the printers' own; all of them
# when there are too few.
printers_server_cpus() {
  local k cpus=$last_cpu
  if [ "$last_cpu" -lt $((2 * printers)) ]; then
    echo "0-$last_cpu"
    return
  fi
  for ((k = 1; k < printers; k++)); do cpus+=",$((last_cpu - printers - k))"; done
  echo "$cpus"
}

# server_on CPUS: the sessions the server forks from now on run on CPUS.
server_on() {
  taskset -p -c "$1" "$(head -1 "$work/pg/data/postmaster.pid")" >/dev/null
}

# printers_rounds KEY: --rounds rounds of one alone and --printers at once, taking turns at going
# first, into ${KEY}one_run and ${KEY}all_run; what the tables held, into $exact_one, $exact_all
# and $tables.
printers_rounds() {
  local key=$1 r k
  reset "${key}one" "${key}all"
  for ((r = 1; r <= rounds; r++)); do
    for k in $( ((r % 2)) && echo "1 $printers" || echo "$printers 1"); do
      printers_at_once "$k" bench_printers
      if [ "$k" = 1 ]; then
        eval "${key}one_run+=($result)"
        exact_one+=("$(printers_exact 1 bench_printers)")
      else
        eval "${key}all_run+=($result)"
        exact_all+=("$(printers_exact "$printers" bench_printers)")
        tables=$(table_rows bench_printers)
      fi
    done
  done
}

part_printers() {
  local k exact_one=() exact_all=() tables= wide=
  section "$printers printers at once against one alone, $printers_lines lines each, over a link" \
    "of 10 ms each way (median of $rounds rounds)"
  for ((k = 1; k <= printers; k++)); do printer_file $k >/dev/null; done
  start_relay
  printers_rounds narrow
  if [ "$pin" = split ]; then
    wide=$(printers_server_cpus)
    server_on "$wide"
    printers_rounds wide
    server_on "$last_cpu"
  fi
  kill "$relay_pid" 2>/dev/null || true
  relay_pid=
  printf '%-22s %-12s %9s %9s %s\n' server "CPUs" "one s" "$printers s" "$printers at once / one"
  printf '%-22s %-12s %9s %9s %s\n' "as --pin $pin puts it" "$([ "$pin" = none ] && echo any || echo "$last_cpu")" \
    "$(med narrowone run)" "$(med narrowall run)" "$(ratio narrowone narrowall run)"
  [ -z "$wide" ] || printf '%-22s %-12s %9s %9s %s\n' "a CPU a printer" "$wide" \
    "$(med wideone run)" "$(med wideall run)" "$(ratio wideone wideall run)"
  echo "target: at most 2. Each run is a PC of its own (printer_cpu). A chain's central back"
  echo "office has cores for its shops, so under --pin split the target is held to the last line;"
  echo "on one CPU the runs' server work queues up"
  echo "tables, one alone: $(printf '%s\n' "${exact_one[@]}" | sort -u | paste -sd ';');" \
    "$printers at once: $(printf '%s\n' "${exact_all[@]}" | sort -u | paste -sd ';')"
  echo "tables after $printers at once: $tables; exact: as many coupons and items as the files" \
    "bring in (mfd-gen's counts), none twice"
}

# --- analyze: a first import while another session analyses the tables.

# restart_server OPTIONS: the server stopped and started again with these options after the
# benchmark's own (scripts/pg-private.sh, TARVELO_PG_OPTIONS), on its CPU of --pin.
restart_server() {
  "$repo/scripts/pg-private.sh" stop "$work/pg" >/dev/null
  TARVELO_PG_OPTIONS="$server_options $1" "${server_cpu[@]}" "$repo/scripts/pg-private.sh" start \
    "$work/pg" >/dev/null
}

# analyse_early DB: from another session, ANALYZE of both tables again and again during the
# first 2 seconds, ending at the first that finds the item table written and none of its rows
# committed: the statistics then say that the tables are empty, whatever they come to hold.
# Whether one did, "hit" or "miss", into $work/analysed.
analyse_early() {
  local until=$((${EPOCHREALTIME/./} + 2000000)) found=miss
  while [ "${EPOCHREALTIME/./}" -lt "$until" ]; do
    if [ "$(psql -XAtqd "$1" -c 'ANALYZE sys_cupom_doc' -c 'ANALYZE sys_cupom_pro' \
      -c "SELECT reltuples = 0 AND relpages > 0 FROM pg_class
          WHERE oid = 'sys_cupom_pro'::regclass" 2>/dev/null)" = t ]; then
      found=hit
      break
    fi
  done
  echo "$found" >"$work/analysed"
}

part_analyze() {
  local file lines r kind hits=0 alone=() analysed=() alone_mark analysed_mark slowest median
  file=$(generate 1000000)
  lines=$(line_count "$file")
  section "A first import of $lines lines into empty tables, fsync on, analysed by another" \
    "session in its first 2 seconds or left alone, in turns ($rounds rounds each)"
  restart_server "-c fsync=on -c full_page_writes=on"
  printf '%-6s %9s %11s %s\n' round "alone s" "analysed s" "an ANALYZE saw the tables written, empty"
  console_limit=$analyze_limit
  for ((r = 1; r <= rounds; r++)); do
    for kind in $( ((r % 2)) && echo "alone analysed" || echo "analysed alone"); do
      fresh_db bench_analyze
      [ "$kind" = alone ] || alongside="analyse_early bench_analyze"
      console "$file" bench_analyze
      alongside=
      if [ "$kind" = alone ]; then
        alone+=("${result% *}") alone_mark=$([ "$stopped" = 0 ] || echo ">=")
      else
        analysed+=("${result% *}") analysed_mark=$([ "$stopped" = 0 ] || echo ">=")
        [ "$(cat "$work/analysed")" = miss ] || hits=$((hits + 1))
      fi
    done
    printf '%-6s %9s %11s %s\n' "$r" "$alone_mark${alone[-1]}" "$analysed_mark${analysed[-1]}" \
      "$(cat "$work/analysed")"
  done
  console_limit=
  restart_server ""
  slowest=$(printf '%s\n' "${analysed[@]}" | sort -g | tail -1)
  median=$(echo "${alone[*]}" | median)
  echo "median alone $median s, slowest analysed $slowest s; $hits of $rounds analysed runs had" \
    "an ANALYZE at that moment; >=: stopped after $analyze_limit s"
  echo "slowest analysed / median alone: $(div "$slowest" "$median") (target <= 1.5)"
}

# --- window-wine: the Windows programs under wine.

# needs PART TOOL... PROGRAM.exe...: ends the benchmark when a tool or a Windows program is missing.
needs() {
  local part=$1 tool
  shift
  for tool in "$@"; do
    case "$tool" in
      *.exe) [ -f "$windows_build/bin/$tool" ] || { echo "run-sync: $windows_build/bin/$tool" \
        "is missing (scripts/build-windows.sh)" >&2; exit 1; } ;;
      *) command -v "$tool" >/dev/null || { echo "run-sync: $part needs $tool" >&2; exit 1; } ;;
    esac
  done
}

# start_wine: a wine server that stays up between runs, so that no run pays for starting it.
start_wine() {
  export WINEPREFIX=${WINEPREFIX:-$windows_build/wineprefix} WINEDEBUG=-all
  mkdir -p "$WINEPREFIX"
  wineserver -p
  wine_up=1
  # A new prefix is made here, by the first start of wine, which is not measured.
  wineboot -i >/dev/null 2>&1
}

# start_x PART: a virtual X screen (Xvfb) with openbox on it, DISPLAY naming it.
start_x() {
  needs "$1" Xvfb openbox
  rm -f "$work/display"
  Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp 5>"$work/display" 2>/dev/null &
  screen_pids+=($!)
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "run-sync: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -1 "$work/display")"
  unset WAYLAND_DISPLAY
  openbox >/dev/null 2>&1 &
  screen_pids+=($!)
  sleep 1
}

# start_screen: the virtual screen for the Windows window, then the wine server.
start_screen() {
  needs window-wine wine wineserver Xvfb openbox xdotool import TarveloMFD.exe tarvelo-sync.exe
  start_x window-wine
  start_wine
}

# wine_folder SIDE FILE DB: the program's folder for SIDE (console or window), with FILE as its
# MFD.txt and settings that name DB; prints its path.
wine_folder() {
  local folder="$work/wine-$1"
  mkdir -p "$folder"
  printf '[postgres]\nserver=127.0.0.1\nport=%s\npassword=%s\ndatabase=%s\nuser=postgres\n' \
    "$PGPORT" "$PGPASSWORD" "$3" >"$folder/TarveloMFD.ini"
  chmod 600 "$folder/TarveloMFD.ini"
  ln -sf "$2" "$folder/MFD.txt"
  echo "$folder"
}

# wine_console FILE DB: tarvelo-sync.exe's whole life under wine, as console() times the Linux one.
wine_console() {
  local folder start end before
  folder=$(wine_folder console "$1" "$2")
  cp "$windows_build/bin/tarvelo-sync.exe" "$folder/"
  before=$(commits "$2")
  start=$(now)
  (cd "$folder" && "${client_cpu[@]}" wine tarvelo-sync.exe --empresa 1 >out.log 2>err.log) || true
  end=$(now)
  tr -d '\r' <"$folder/err.log" | grep -q 'Sincronização concluída !' ||
    { echo "run-sync: the console run under wine failed:" >&2; cat "$folder/err.log" >&2; exit 1; }
  result="$(elapsed "$start" "$end") $(($(commits "$2") - before))"
}

# wine_console_to FILE DB TARGET: tarvelo-sync.exe's whole life under wine as cmd starts it, its
# standard output to TARGET (NUL, or a file of its folder), standard error to a file.
wine_console_to() {
  local folder start end before
  folder=$(wine_folder console "$1" "$2")
  cp "$windows_build/bin/tarvelo-sync.exe" "$folder/"
  rm -f "$folder/run.log"
  before=$(commits "$2")
  start=$(now)
  (cd "$folder" && "${client_cpu[@]}" wine cmd /c "tarvelo-sync.exe --empresa 1 > $3 2> err.log") ||
    true
  end=$(now)
  tr -d '\r' <"$folder/err.log" | grep -q 'Sincronização concluída !' ||
    { echo "run-sync: the console run under wine failed:" >&2; cat "$folder/err.log" >&2; exit 1; }
  [ "$3" = NUL ] || [ "$(grep -c '' "$folder/$3")" = "$(grep -c '^E1[45]' "$1")" ] ||
    { echo "run-sync: the console's log under wine is not whole" >&2; exit 1; }
  result="$(elapsed "$start" "$end") $(($(commits "$2") - before))"
}

# visible_window TITLE [SECONDS]: the id of a visible window of that exact title, waited for
# (polled every 50 ms, so that the time it ends is close to the window's appearance).
visible_window() {
  local tries=$((${2:-60} * 20)) id
  for ((; tries > 0; tries--)); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) || true
    [ -z "$id" ] || { echo "$id"; return; }
    sleep 0.05
  done
  return 1
}

# wine_fail TEXT: ends the benchmark with TEXT, leaving the screen as it stood beside the other
# screenshots.
wine_fail() {
  import -window root "$windows_build/screenshot-wine-bench-failed.png" 2>/dev/null || true
  echo "run-sync: $* ($windows_build/screenshot-wine-bench-failed.png)" >&2
  exit 1
}

# wine_window FILE DB [SCREENSHOT]: TarveloMFD.exe driven by keys as an operator drives it:
# connect, the company code, "Sincronizar"; timed from the key that starts the run to its
# closing information box, with the program's peak RSS (KB) then as a third figure. With
# SCREENSHOT, the screen at that moment, with that box over the window.
wine_window() {
  local folder program window start end before rss
  folder=$(wine_folder window "$1" "$2")
  cp "$windows_build/bin/TarveloMFD.exe" "$folder/"
  (cd "$folder" && exec "${client_cpu[@]}" wine TarveloMFD.exe) >"$folder/program.log" 2>&1 &
  program=$!
  screen_pids+=("$program")
  window=$(visible_window 'Tarvelo Cupons' 180) || wine_fail "the window did not show"
  # Shown is not yet ready for keys.
  sleep 1
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
  # From the memo, Tab reaches "conectar postgres", Enter presses it; the plain message follows.
  xdotool key --clearmodifiers Tab Return
  visible_window Tarvelomfd 60 >/dev/null || wine_fail "no message after connecting"
  xdotool key --clearmodifiers Return
  sleep 0.5
  # Five Tabs on, the company box; back twice, "Sincronizar".
  xdotool key --clearmodifiers Tab Tab Tab Tab Tab
  xdotool type --delay 50 1
  xdotool key --clearmodifiers shift+Tab shift+Tab
  sleep 0.5
  before=$(commits "$2")
  start=$(now)
  xdotool key --clearmodifiers space
  visible_window Vek-Moru 7200 >/dev/null ||
    wine_fail "the window's run did not end with its information box"
  end=$(now)
  rss=$(awk '/^VmHWM/ { print $2 }' "/proc/$program/status" 2>/dev/null || echo 0)
  if [ -n "${3:-}" ]; then sleep 1; import -window root "$3"; fi
  xdotool key --clearmodifiers Return
  sleep 0.5
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
  xdotool key --clearmodifiers alt+F4
  for _ in $(seq 100); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
  result="$(elapsed "$start" "$end") $(($(commits "$2") - before)) $rss"
}

# wine_pair KEY PROGRAM FILE [SCREENSHOT]: PROGRAM's inserting run into fresh tables, then its
# finding run, kept as pair keeps them; the largest peak RSS the window tells, in $peak.
wine_pair() {
  local key=$1 run fields
  fresh_db bench_wine
  for run in ins find; do
    "$2" "$3" bench_wine $([ $run = find ] || echo "${4:-}")
    read -r -a fields <<<"$result"
    eval "${key}_$run+=(${fields[0]}) ${key}_n$run=${fields[1]}"
    [ ${#fields[@]} -lt 3 ] || [ "${fields[2]}" -le "$peak" ] || peak=${fields[2]}
    [ "$(table_rows bench_wine)" != "0 coupons, 0 items" ] ||
      { echo "run-sync: the $2 run stored nothing" >&2; exit 1; }
  done
}

part_window_wine() {
  local file lines r wine_rounds=$((rounds < 3 ? rounds : 3)) shot peak=0 run
  file=$(generate "$window_lines")
  lines=$(line_count "$file")
  section "The Windows window under wine against the Windows console, $lines lines, inserting" \
    "and finding (median of $wine_rounds rounds)"
  start_screen
  reset wconsole wwindow
  for ((r = 1; r <= wine_rounds; r++)); do
    shot=
    [ $r -lt "$wine_rounds" ] || shot=$windows_build/screenshot-wine-bench.png
    if ((r % 2)); then
      wine_pair wconsole wine_console "$file"; wine_pair wwindow wine_window "$file" "$shot"
    else
      wine_pair wwindow wine_window "$file" "$shot"; wine_pair wconsole wine_console "$file"
    fi
  done
  stop_screen
  printf '%-7s %10s %10s %s\n' run "console s" "window s" "ratio [range]"
  for run in ins find; do
    printf '%-7s %10s %10s %s\n' "$(run_name $run)" "$(med wconsole $run)" "$(med wwindow $run)" \
      "$(ratio wconsole wwindow $run)"
  done
  echo "statements inserting: console $wconsole_nins, window $wwindow_nins; $(table_rows bench_wine)"
  printf "the window's peak RSS: %.1f MB (the largest of the rounds)\n" "$(div "$peak" 1024)"
  echo "ratio: the window's run (\"Sincronizar\" to its closing box) over the console's whole life" \
    "(target <= 1.25)"
  echo "screenshot: $windows_build/screenshot-wine-bench.png, the window after its last inserting run"
}

# --- console-wine: the Windows console under wine, its log to the null device against a file.
part_console_wine() {
  local file lines r target wine_rounds=$((rounds < 3 ? rounds : 3))
  needs console-wine wine wineserver tarvelo-sync.exe
  file=$(generate "$wine_lines")
  lines=$(line_count "$file")
  section "The Windows console under wine in cmd, its log to NUL against a file, $lines lines," \
    "inserting (median of $wine_rounds rounds)"
  start_wine
  reset wfile wnul
  for ((r = 1; r <= wine_rounds; r++)); do
    for target in $( ((r % 2)) && echo "run.log NUL" || echo "NUL run.log"); do
      fresh_db bench_wine
      wine_console_to "$file" bench_wine "$target"
      if [ "$target" = NUL ]; then wnul_ins+=("${result% *}"); else wfile_ins+=("${result% *}"); fi
    done
  done
  stop_screen
  printf '%-7s %12s %12s %s\n' run "> run.log s" "> NUL s" "ratio [range]"
  printf '%-7s %12s %12s %s\n' insert "$(med wfile ins)" "$(med wnul ins)" \
    "$(ratio wfile wnul ins)"
  echo "ratio: the console's whole life with its log to NUL over that with its log to a file" \
    "(target <= 1.2)"
}

echo "TarveloMFD benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs, --pin $pin," \
  "PostgreSQL $(admin -c 'SHOW server_version')"
for part in "${parts[@]}"; do
  case "$part" in
    decode | sync | window | memory | scale | link | dry | printers | analyze | reconcile)
      "part_$part" ;;
    window-wine) part_window_wine ;;
    console-wine) part_console_wine ;;
    peer) source "$here/peer/part.sh" && part_peer ;;
    floor) source "$here/peer/floor.sh" && part_floor ;;
    standby) source "$here/peer/part.sh" && source "$here/peer/standby.sh" && part_standby ;;
    *) echo "run-sync: unknown part $part" >&2; exit 2 ;;
  esac
done
