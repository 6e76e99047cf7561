# The part "floor" of bench/run-sync.sh, which sources this file and calls part_floor: the
# console's inserting run against the least any program could do to leave the same rows. A
# first console run over the file stores its rows into fresh tables; both tables are copied out
# (COPY TO, keys included, in key order); then, in --rounds rounds taking turns at going first,
# the console runs into fresh tables and psql loads those rows into fresh tables by one COPY a
# table in one transaction (floor.sql), timed as the peer is: psql's whole life (start, log-in,
# both COPYs, the commit). The fresh tables have the schema's keys, indexes and foreign key, so
# the floor pays for them as the run does. Uses the script's own functions and variables.

# floor_rows DB FOLDER: the rows of both tables of DB, as COPY writes them, into FOLDER.
floor_rows() {
  mkdir -p "$2"
  (cd "$2" && psql -X -q -v ON_ERROR_STOP=1 -d "$1" \
    -c '\copy (SELECT * FROM sys_cupom_doc ORDER BY dcf_numero) TO '"'coupons.copy'" \
    -c '\copy (SELECT * FROM sys_cupom_pro ORDER BY pcf_id) TO '"'items.copy'")
}

# floor_load FILE DB: one load of the rows taken from the run over FILE (the folder of
# $floor_folder), psql's whole life by the wall clock.
floor_folder=
floor_load() {
  local start end
  mark "$2"
  start=$(now)
  (cd "$floor_folder" && "${client_cpu[@]}" psql -X -q --single-transaction -v ON_ERROR_STOP=1 \
    -d "$2" -f "$here/peer/floor.sql" >"$work/floor.log" 2>&1) ||
    { echo "run-sync: the floor's load failed:" >&2; cat "$work/floor.log" >&2; exit 1; }
  end=$(now)
  since_mark "$2"
  result="$(elapsed "$start" "$end") $run_commits"
}

part_floor() {
  local file lines rows held
  file=$(generate "$floor_lines")
  lines=$(line_count "$file")
  section "The console's inserting run against the floor (its rows, keys and all, by one COPY a" \
    "table in one transaction through psql), $lines lines, median of $rounds rounds"
  fresh_db bench_floor_rows
  console "$file" bench_floor_rows
  floor_folder="$work/floor-rows"
  floor_rows bench_floor_rows "$floor_folder"
  rows=$(table_rows bench_floor_rows)
  admin -c 'DROP DATABASE bench_floor_rows' >/dev/null
  compare_inserting fconsole console ffloor floor_load "$file"
  held=$(table_rows bench_ffloor)
  [ "$held" = "$rows" ] && [ "$(table_rows bench_fconsole)" = "$rows" ] ||
    { echo "run-sync: the floor holds $held where the console stored $rows" >&2; exit 1; }
  printf '%-7s %10s %9s %-21s\n' run "console s" "floor s" "console/floor [range]"
  printf '%-7s %10s %9s %-21s\n' insert "$(med fconsole ins)" "$(med ffloor ins)" \
    "$(ratio ffloor fconsole ins)"
  echo "server: console $(server_share fconsole ins), $fconsole_nins commits;" \
    "floor $(server_share ffloor ins), $ffloor_nins commits"
  echo "rows: $rows, the same in both"
  echo "console/floor: the console's whole life over psql's, the median of the rounds' own ratios" \
    "(target <= 1.3 at 1M lines)"
  rm -rf "$floor_folder"
}
