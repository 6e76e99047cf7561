#!/usr/bin/env bash
# The portable folder's noturno.cmd under wine's cmd, as the Task Scheduler would start it every
# night, in a folder whose name has blanks, against a fresh database of the private server:
#   - a run names its log and report by the local date and time it started, as YYYYMMDD-HHMMSS
#     from wmic; its log holds the log lines, its report the outcome, logs\summaries.log gains
#     its summary; of 35 older runs' logs and reports, those beyond the newest 30 go;
#   - with no wmic (as on Windows 11 from 24H2 on: a wmic.cmd of the folder's that says nothing
#     stands in for it), the date and time of robocopy's error line (a robocopy.cmd that prints
#     such a line as Windows does);
#   - a failing run's exit status (1) is the script's, its message in summaries.log; without a
#     company the script runs nothing and ends with 2.
# Left to a real Windows: wmic's and robocopy's own output (wine's robocopy prints no stamp),
# forfiles (wine has none: the script then keeps the newest 30 by name, which is what runs
# here), and the task itself: wine's schtasks registers no /tr command, and it has no scheduler.
# Run under scripts/with-private-pg.sh with WINEPREFIX set, after both builds (build/ for mfd-gen,
# build-windows/ and its portable folder); scripts/test-windows.sh calls it. TARVELO_BUILD and
# TARVELO_WINDOWS_BUILD name other build folders than build and build-windows.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${TARVELO_WINDOWS_BUILD:-build-windows}
linux=${TARVELO_BUILD:-build}
database=tarvelo_nightly

fail() { echo "wine-nightly: $*" >&2; exit 1; }
[ -n "${WINEPREFIX:-}" ] || fail "WINEPREFIX is not set"
for file in noturno.cmd tarvelo-sync.exe; do
  [ -f "$build/TarveloMFD/$file" ] || fail "$build/TarveloMFD/$file is missing"
done

folder="$WINEPREFIX/drive_c/Loja Noturna 1"
cleanup() {
  rm -rf "$folder"
  psql -q -X -d postgres -c "DROP DATABASE IF EXISTS $database WITH (FORCE)" >/dev/null 2>&1 || true
}
trap cleanup EXIT
psql -q -X -v ON_ERROR_STOP=1 -d postgres \
  -c "CREATE DATABASE $database TEMPLATE tarvelo_template" >/dev/null
mkdir -p "$folder/logs" "$folder/reports"
cp "$build/TarveloMFD/noturno.cmd" "$build/TarveloMFD/tarvelo-sync.exe" "$folder/"
printf '[postgres]\r\nserver=127.0.0.1\r\nport=%s\r\ndatabase=%s\r\nuser=postgres\r\n' \
  "$PGPORT" "$database" >"$folder/TarveloMFD.ini"
"$linux/bin/mfd-gen" --seed 31 --lines 300 --output "$folder/MFD.txt"
records=$(grep -c '^E1[45]' "$folder/MFD.txt")
# 35 nights of an earlier year.
for day in $(seq 1 35); do
  name=$(date -d "2020-01-01 + $day days" +%Y%m%d)-023000
  echo old >"$folder/logs/$name.log"
  echo '{}' >"$folder/reports/$name.json"
done

failed=0
check() {
  if [ "$2" = "$3" ]; then echo "wine-nightly: $1" >&2; else
    echo "wine-nightly: NOT $1: '$3', expected '$2'" >&2; failed=1; fi
}
# Runs noturno.cmd with these arguments as the Task Scheduler would, from another folder;
# prints its exit status.
nightly() {
  local status=0
  (cd "$WINEPREFIX/drive_c" && wine cmd /c 'C:\Loja Noturna 1\noturno.cmd' "$@") \
    >/dev/null 2>"$folder/cmd.err" || status=$?
  echo "$status"
}
stamps() { (cd "$folder/logs" && ls ????????-??????.log | sed 's/\.log$//'); }

before=$(date +%Y%m%d%H%M%S)
check "a run ends as tarvelo-sync.exe did" 0 "$(nightly 1)"
after=$(date +%Y%m%d%H%M%S)
stamp=$(stamps | tail -1)
# A stamp of YYYYMMDD-HHMMSS between the run's start and end, by the local clock.
check "its log and report are named by the date and time it started" 1 \
  "$([[ $stamp =~ ^[0-9]{8}-[0-9]{6}$ && ${stamp/-/} -ge $before && ${stamp/-/} -le $after ]] &&
    echo 1 || echo "0 ($stamp, run from $before to $after)")"
check "its log holds the log lines" "$records" "$(grep -c '' "$folder/logs/$stamp.log" || true)"
check "its report tells the outcome" 1 \
  "$(grep -c '"outcome": "concluded"' "$folder/reports/$stamp.json" || true)"
check "its summary is in summaries.log" 1 \
  "$(tr -d '\r' <"$folder/logs/summaries.log" | grep -c 'Lines read: 300\b' || true)"
check "the newest 30 logs stay" "30 $(date -d '2020-01-01 + 35 days' +%Y%m%d)-023000" \
  "$(stamps | wc -l) $(stamps | tail -2 | head -1)"
check "the newest 30 reports stay" 30 \
  "$(cd "$folder/reports" && ls ????????-??????.json | wc -l)"
check "older ones go" "$(date -d '2020-01-08' +%Y%m%d)-023000" "$(stamps | head -1)"

# No wmic: robocopy's error line, as Windows 11 prints it in Portuguese.
printf '@exit /b 1\r\n' >"$folder/wmic.cmd"
{
  printf '@echo.\r\n'
  printf '@echo   2031/02/03 04:05:06 ERRO 123 (0x0000007B) Acessando o diretorio de origem '
  printf 'C:\\Loja Noturna 1\\^|\\\r\n@exit /b 16\r\n'
} >"$folder/robocopy.cmd"
check "without wmic a run ends as tarvelo-sync.exe did" 0 "$(nightly 1)"
check "without wmic its log is named by robocopy's date and time" 1 \
  "$(ls "$folder/logs" | grep -c '^20310203-040506\.log$' || true)"
rm "$folder/wmic.cmd" "$folder/robocopy.cmd"

check "a failing run's status is the script's" 1 "$(nightly 1 --port 1)"
check "its message is in summaries.log" 1 "$(tr -d '\r' <"$folder/logs/summaries.log" |
  grep -c '^Socket error on connect. WSAGetLastError return 10061(\$274D)$' || true)"
runs=$(stamps | wc -l)
check "without a company the script ends with 2" 2 "$(nightly)"
check "and says how to start it, running nothing" "1 $runs" \
  "$(grep -c '^usage: noturno.cmd EMPRESA' "$folder/cmd.err" || true) $(stamps | wc -l)"

if [ $failed != 0 ]; then
  ls -la "$folder" "$folder/logs" >&2
  cat "$folder/cmd.err" "$folder/logs/summaries.log" >&2
  exit 1
fi
echo "wine-nightly: noturno.cmd under wine as far as wine goes; left to a real Windows: wmic's" \
  "and robocopy's own output, forfiles, schtasks" >&2
