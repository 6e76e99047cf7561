#!/usr/bin/env bash
# tarvelo-sync.exe under wine against the Linux tarvelo-sync on one generated MFD.txt: each
# program in a folder of its own with a TarveloMFD.ini that names a fresh database of the
# private server; their log lines (standard output), their exit statuses and the rows of both
# tables must be the same. Before its real run, tarvelo-sync.exe makes a dry run, which must
# leave its tables empty and show the log lines and figures of the real runs; after it, in cmd,
# a run with the log to NUL reads every line, and one with both streams in one file shows the
# same figures, the log whole before the count. A password protected by --protect-password then
# logs it in. Then
# scripts/wine-console-shop.sh runs it as a Brazilian shop's PC would, in cmd too, and leaves
# screenshots of the console. Run under scripts/with-private-pg.sh with WINEPREFIX set, after
# both builds (build/, build-windows/ with its tests; TARVELO_BUILD and TARVELO_WINDOWS_BUILD
# name others).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

work=$(mktemp -d "${TMPDIR:-/tmp}/tarvelo-wine-console.XXXXXX")
trap 'rm -rf "$work"; for db in tarvelo_linux tarvelo_windows; do
  psql -q -X -d postgres -c "DROP DATABASE IF EXISTS $db WITH (FORCE)" >/dev/null 2>&1 || true; done' EXIT

"${TARVELO_BUILD:-build}"/bin/mfd-gen --seed 15 --lines 3000 --output "$work/MFD.txt"
for side in linux windows; do
  psql -q -X -v ON_ERROR_STOP=1 -d postgres \
    -c "CREATE DATABASE tarvelo_$side TEMPLATE tarvelo_template" >/dev/null
  mkdir "$work/$side"
  printf '[postgres]\nserver=127.0.0.1\nport=%s\ndatabase=tarvelo_%s\nuser=postgres\n' \
    "$PGPORT" "$side" >"$work/$side/TarveloMFD.ini"
  chmod 600 "$work/$side/TarveloMFD.ini"
  cp "$work/MFD.txt" "$work/$side/MFD.txt"
done
cp "${TARVELO_BUILD:-build}"/bin/tarvelo-sync "$work/linux/"
cp "${TARVELO_WINDOWS_BUILD:-build-windows}"/bin/tarvelo-sync.exe "$work/windows/"

rows() {
  psql -X -A -t -d "tarvelo_$1" -c "SELECT * FROM sys_cupom_doc ORDER BY 1" \
    -c "SELECT * FROM sys_cupom_pro ORDER BY 1, 2"
}
# The summary's figures, without the time taken.
figures() { tr -d '\r' <"$1" | grep -E '^(Lines|Coupons|Items) read'; }

status_linux=0 status_windows=0 status_dry=0
"$work/linux/tarvelo-sync" --empresa 1 >"$work/linux.log" 2>"$work/linux.err" || status_linux=$?
wine "$work/windows/tarvelo-sync.exe" --empresa 1 --dry-run >"$work/dry.log" 2>"$work/dry.err" ||
  status_dry=$?
rows_after_dry=$(rows windows)
wine "$work/windows/tarvelo-sync.exe" --empresa 1 >"$work/windows.log" 2>"$work/windows.err" ||
  status_windows=$?
# Run again in cmd, finding what the first run inserted: standard output to NUL, which the C
# runtime would leave unbuffered, then both streams into one file, where the log must come whole
# and before the count and the summary.
status_nul=0
(cd "$work/windows" && wine cmd /c "tarvelo-sync.exe --empresa 1 > NUL 2> log-to-nul.err") ||
  status_nul=$?
(cd "$work/windows" && wine cmd /c "tarvelo-sync.exe --empresa 1 > both.txt 2>&1") || true
log_lines=$(grep -c '' "$work/linux.log")
both() { tr -d '\r' <"$work/windows/both.txt"; }

failed=0
check() {
  if [ "$2" = "$3" ]; then echo "wine-console: $1 the same" >&2; else
    echo "wine-console: $1 differ" >&2; failed=1; fi
}
# Windows programs end their lines with CR LF on standard output.
check "log lines ($(wc -l <"$work/linux.log") of them)" "$(cat "$work/linux.log")" \
  "$(tr -d '\r' <"$work/windows.log")"
check "exit statuses ($status_linux)" "$status_linux" "$status_windows"
check "rows ($(rows linux | wc -l) of them)" "$(rows linux)" "$(rows windows)"
check "count line" "$(grep 'Qt.Cupons' "$work/linux.err")" \
  "$(tr -d '\r' <"$work/windows.err" | grep 'Qt.Cupons')"
check "summaries" "$(figures "$work/linux.err")" "$(figures "$work/windows.err")"
check "dry run's rows (none)" "" "$rows_after_dry"
check "dry run's log lines" "$(cat "$work/linux.log")" "$(tr -d '\r' <"$work/dry.log")"
check "dry run's exit status" "$status_linux" "$status_dry"
check "dry run's summary" "$(figures "$work/linux.err")" "$(figures "$work/dry.err")"
check "exit statuses with the log to NUL ($status_linux)" "$status_linux" "$status_nul"
check "lines read with the log to NUL" "$(figures "$work/linux.err" | head -1)" \
  "$(figures "$work/windows/log-to-nul.err" | head -1)"
check "log lines before the count in one file" "$(cat "$work/linux.log")
Qt.Cupons Inseridos: 0" "$(both | head -n $((log_lines + 1)))"
check "summaries with the log to NUL and after the log in one file" \
  "$(figures "$work/windows/log-to-nul.err")" \
  "$(both | tail -n +$((log_lines + 2)) | grep -E '^(Lines|Coupons|Items) read')"
# A reconcile of the same file against the same changes: the same lines, exit status and CSV.
for side in linux windows; do
  psql -q -X -v ON_ERROR_STOP=1 -d "tarvelo_$side" \
    -c "UPDATE sys_cupom_doc SET dcf_valor_entrada = 1.5 WHERE dcf_numero_cupom IN
          (SELECT min(dcf_numero_cupom) FROM sys_cupom_doc)" \
    -c "DELETE FROM sys_cupom_pro WHERE pcf_item = 1 AND pcf_numero IN
          (SELECT max(pcf_numero) FROM sys_cupom_pro)" >/dev/null
done
status_reconcile_linux=0 status_reconcile_windows=0
(cd "$work/linux" && ./tarvelo-sync --empresa 1 --reconcile --csv d.csv >../reconcile-linux.out \
  2>../reconcile-linux.err) || status_reconcile_linux=$?
(cd "$work/windows" && wine tarvelo-sync.exe --empresa 1 --reconcile --csv d.csv \
  >../reconcile-windows.out 2>../reconcile-windows.err) || status_reconcile_windows=$?
differences() { tr -d '\r' <"$1" | grep -E '^Differences'; }
check "reconcile's exit statuses (3)" "3 3" "$status_reconcile_linux $status_reconcile_windows"
check "reconcile's lines ($(wc -l <"$work/reconcile-linux.out") of them)" \
  "$(sed 's/ key=[^ ]*//' "$work/reconcile-linux.out")" \
  "$(tr -d '\r' <"$work/reconcile-windows.out" | sed 's/ key=[^ ]*//')"
check "reconcile's summaries" "$(differences "$work/reconcile-linux.err")" \
  "$(differences "$work/reconcile-windows.err")"
check "reconcile's CSV" "$(sed 's/numero=[0-9]*//g' "$work/linux/d.csv")" \
  "$(sed 's/numero=[0-9]*//g' "$work/windows/d.csv")"
if [ $failed != 0 ]; then
  echo "== Linux standard error" >&2; cat "$work/linux.err" >&2
  echo "== Windows standard error" >&2; cat "$work/windows.err" >&2
  echo "== Windows dry run's standard error" >&2; cat "$work/dry.err" >&2
  echo "== Windows run with its log to NUL, standard error" >&2; cat "$work/windows/log-to-nul.err" >&2
  echo "== Windows reconcile's standard error" >&2; cat "$work/reconcile-windows.err" >&2
  exit 1
fi

# The password protected by Windows: given to --protect-password on standard input for either
# scope, it takes the clear one's place in the settings file, and a run without PGPASSWORD logs
# in with it; altered, as one protected elsewhere, it is a warning, and the log-in fails.
mkdir "$work/protected"
cp "$work/windows/tarvelo-sync.exe" "$work/windows/MFD.txt" "$work/protected/"
for scope in user machine; do
  printf '[postgres]\r\nserver=127.0.0.1\r\nport=%s\r\ndatabase=tarvelo_windows\r\npassword=errada\r\n' \
    "$PGPORT" >"$work/protected/TarveloMFD.ini"
  status=0
  printf '%s\r\n' "$PGPASSWORD" | wine "$work/protected/tarvelo-sync.exe" --protect-password $scope \
    >/dev/null 2>"$work/protect.err" || status=$?
  check "exit status of --protect-password $scope (0)" 0 "$status"
  check "clear passwords left ($scope)" "" "$(grep -a 'password=\|errada' "$work/protected/TarveloMFD.ini")"
  status=0
  env -u PGPASSWORD wine "$work/protected/tarvelo-sync.exe" --empresa 1 --dry-run \
    >/dev/null 2>"$work/protected.err" || status=$?
  check "exit status of a run with the $scope's protected password (0)" 0 "$status"
done
sed -i 's/^\(password_protected=.*\)....\(..\)\r$/\1AAAA\2\r/' "$work/protected/TarveloMFD.ini"
status=0
env -u PGPASSWORD wine "$work/protected/tarvelo-sync.exe" --empresa 1 --dry-run \
  >/dev/null 2>"$work/protected.err" || status=$?
check "exit status with a password protected elsewhere (1)" 1 "$status"
check "warning of a password protected elsewhere" 1 \
  "$(grep -c 'password_protected cannot be unprotected by this user on this computer' "$work/protected.err")"
if [ $failed != 0 ]; then
  echo "== --protect-password's standard error" >&2; cat "$work/protect.err" >&2
  echo "== the protected run's standard error" >&2; cat "$work/protected.err" >&2
  exit 1
fi

bash scripts/wine-console-shop.sh
