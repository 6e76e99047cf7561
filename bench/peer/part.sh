# The part "peer" of bench/run-sync.sh, which sources this file and calls part_peer: the console
# against what a DBA would write by hand in its place, load.sql through psql (its CSV files cut
# beforehand by bench_peer_csv, untimed). Both interleaved in the same rounds, on the loopback
# and behind bench_delay_relay (10 ms each way), over files of PEER_SIZES lines (20000 200000
# 1000000; a 5000000-line file is for asking, some minutes a round), each the run that inserts
# everything into fresh tables and then the run that finds everything. Files of 1M lines and more get PEER_LARGE_ROUNDS rounds (--rounds). Uses the
# script's own functions and variables (generate, pair, compare, ratio, start_relay, $work...).

peer_port=$PGPORT

# peer_cut FILE: the CSV files of FILE, cut once; prints their folder.
peer_cut() {
  local folder
  folder="$work/peer-csv/$(basename "$1" .txt)"
  if [ ! -d "$folder" ]; then
    mkdir -p "$folder"
    "$bin/bench_peer_csv" --empresa 1 --usuario 1 "$1" "$folder"
  fi
  echo "$folder"
}

# peer FILE DB: one load by the peer, psql's whole life by the wall clock (start, log-in, the
# staging tables, both COPYs, the inserts, the commit), as console() times the console.
peer() {
  local folder start end
  folder=$(peer_cut "$1")
  mark "$2"
  start=$(now)
  (cd "$folder" && PGPORT=$peer_port "${client_cpu[@]}" psql -X -q --single-transaction \
    -v ON_ERROR_STOP=1 -d "$2" -f "$here/peer/load.sql" >"$work/peer.log" 2>&1) ||
    { echo "run-sync: the peer's load failed:" >&2; cat "$work/peer.log" >&2; exit 1; }
  end=$(now)
  since_mark "$2"
  result="$(elapsed "$start" "$end") $run_commits"
}

# peer_rows DB FILE: the rows of DB without the database's keys, sorted; an item by its coupon's
# number and series.
peer_rows() {
  psql -X -q -d "$1" -c 'COPY (SELECT dcf_numero_cupom, dcf_empresa, dcf_serie_ecf,
      dcf_cod_cliente, dcf_ddigitado, dcf_dmovimento, dcf_cod_vendedor, dcf_tipo_doc, dcf_usuario,
      dcf_obs, dcf_valor_entrada, dcf_valor_desconto, dcf_cancelado FROM sys_cupom_doc
      ORDER BY 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13) TO STDOUT' \
    -c 'COPY (SELECT d.dcf_numero_cupom, d.dcf_serie_ecf, p.pcf_item, p.pcf_cod_produto,
      p.pcf_quantidade, p.pcf_tpreco_venda, p.pcf_codaliq
      FROM sys_cupom_pro AS p JOIN sys_cupom_doc AS d ON d.dcf_numero = p.pcf_numero
      ORDER BY 1, 2, 3, 4, 5, 6, 7) TO STDOUT' >"$2"
}

# While $peer_check names a folder, the first inserting and the first finding run of each
# program leave the rows they left there (DB-ins, DB-find), untimed.
peer_check=
kept_rows() {
  [ -n "$peer_check" ] || return 0
  local rows="$peer_check/$1-ins"
  [ ! -f "$rows" ] || rows="$peer_check/$1-find"
  [ -f "$rows" ] || peer_rows "$1" "$rows"
}
checked_console() { console "$@"; kept_rows "$2"; }
checked_peer() { peer "$@"; kept_rows "$2"; }

# peer_same_rows: whether both programs left the same rows after each run, from $peer_check.
peer_same_rows() {
  local run
  for run in ins find; do
    cmp -s "$peer_check/bench_pconsole-$run" "$peer_check/bench_ppeer-$run" || {
      echo "run-sync: the peer's rows differ from the console's after the $(run_name $run)" \
        "run (diff $peer_check/bench_pconsole-$run $peer_check/bench_ppeer-$run)" >&2
      peer_check_failed=1
    }
  done
}

part_peer() {
  [ -x "$bin/bench_peer_csv" ] ||
    { echo "run-sync: $bin/bench_peer_csv is missing (build it first)" >&2; exit 1; }
  local sizes=${PEER_SIZES:-20000 200000 1000000} saved=$rounds n file lines link run
  local console_key peer_key cl pl
  section "The peer (COPY into staging tables, INSERT ... SELECT ... WHERE NOT EXISTS, one" \
    "transaction through psql) against the console, median of $rounds rounds"
  printf '%-8s %-8s %-6s %10s %9s %-21s %10s %9s\n' link lines run "console s" "peer s" \
    "console/peer [range]" "con RT/1k" "peer RT/1k"
  for link in loopback relay; do
    if [ $link = relay ]; then
      start_relay
      console_args=(--port "$relay_port") peer_port=$relay_port
    fi
    for n in $sizes; do
      file=$(generate "$n")
      lines=$(line_count "$file")
      peer_cut "$file" >/dev/null
      [ "$n" -lt 1000000 ] || rounds=${PEER_LARGE_ROUNDS:-$rounds}
      console_key=${link:0:1}console_$n peer_key=${link:0:1}peer_$n
      peer_check=
      if [ $link = loopback ]; then
        peer_check="$work/peer-rows-$n" peer_check_failed=
        mkdir -p "$peer_check"
        compare pconsole checked_console ppeer checked_peer "$file" tarvelo_template
      else
        compare pconsole console ppeer peer "$file" tarvelo_template
      fi
      rounds=$saved
      for run in ins find; do
        eval "${console_key}_$run=\$(med pconsole $run) ${peer_key}_$run=\$(med ppeer $run)"
        eval "cl=\${lconsole_${n}_$run} pl=\${lpeer_${n}_$run}"
        printf '%-8s %-8s %-6s %10s %9s %-21s' "$([ $link = relay ] && echo "20 ms" || echo $link)" \
          "$lines" "$(run_name $run)" "$(med pconsole $run)" "$(med ppeer $run)" \
          "$(ratio ppeer pconsole $run)"
        if [ $link = relay ]; then
          printf ' %10.1f %9.1f' \
            "$(peer_round_trips "$(med pconsole $run)" "$cl" "$lines")" \
            "$(peer_round_trips "$(med ppeer $run)" "$pl" "$lines")"
        fi
        echo
        peer_server_line pconsole ppeer $run
      done
      if [ $link = loopback ]; then
        peer_same_rows
        [ -z "$peer_check_failed" ] || exit 1
        echo "         rows: the same after both runs, $(table_rows bench_ppeer)"
      fi
    done
  done
  kill "$relay_pid" 2>/dev/null || true
  relay_pid= console_args=() peer_port=$PGPORT
  echo "console/peer: the console's whole life over psql's, the median of the rounds' own ratios;"
  echo "RT/1k: round trips per 1,000 lines, estimated as the run's median over the link less its"
  echo "median on the loopback, over the 20 ms round trip; server: the server's CPU over the"
  echo "run's wall time, the WAL it wrote and the transactions it committed (medians)"
}

# peer_server_line CONSOLE-KEY PEER-KEY RUN: what the server did during either program's run.
peer_server_line() {
  eval "local cn=\$${1}_n$3 pn=\$${2}_n$3"
  echo "         server: console $(server_share "$1" "$3"), $cn commits;" \
    "peer $(server_share "$2" "$3"), $pn commits"
}

# peer_round_trips LINK-SECONDS LOOPBACK-SECONDS LINES: the round trips per 1,000 lines that the
# link's delay added.
peer_round_trips() {
  awk -v a="$1" -v b="$2" -v n="$3" 'BEGIN { printf "%.1f", (a - b) / 0.020 / (n / 1000) }'
}
