#!/usr/bin/env bash
# tarvelo-sync.exe as a Brazilian shop's PC runs it: wine in Portuguese (pt_BR: ANSI code page
# 1252, console code page 850, the user's interface language Portuguese, so the console's own
# texts are) presenting as Windows 7, the program in C:\Lojas\Caixa São João\, files and a report
# in C:\Lojas\Caixa Ωmega\, whose name is beyond code page 1252.
#   - In cmd, in a console on a virtual screen: the bar, the messages and the summary, with the
#     log to NUL, then with the log on the console too; what the console shows is read back
#     (console_text.exe) and must hold the accented texts as they are, no escape sequence and no
#     frame of the bar but the last.
#   - To files: --help, in Portuguese, names the program as it was started, in UTF-8, and
#     Windows' password file; the summary is in Portuguese, the system's texts as they are; a
#     file and a report under C:\Lojas\Caixa Ωmega\ are found by their names, and those that
#     cannot be are told in the system's words, in Portuguese.
#   - --protect-password in cmd: the password typed on the console (console_keys.exe) is not
#     shown, the settings file keeps it protected in place of the clear one, and a run without
#     PGPASSWORD logs in with it.
# Screenshots: BUILD/screenshot-wine-console-run.png (log to NUL),
# BUILD/screenshot-wine-console-log.png (log on the console) and
# BUILD/screenshot-wine-console-protect.png (--protect-password).
# Run under scripts/with-private-pg.sh with WINEPREFIX set, after both builds (the Windows one
# with its tests); scripts/wine-console.sh calls it. TARVELO_BUILD and TARVELO_WINDOWS_BUILD name
# other build folders than build and build-windows.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${TARVELO_WINDOWS_BUILD:-build-windows}
linux=${TARVELO_BUILD:-build}
database=tarvelo_shop
lines=300
role=tarvelo_shop_protected

fail() { echo "wine-console-shop: $*" >&2; exit 1; }
for tool in wine wineconsole Xvfb import localedef psql; do
  command -v "$tool" >/dev/null || fail "$tool is missing"
done
[ -n "${WINEPREFIX:-}" ] || fail "WINEPREFIX is not set"
for program in tarvelo-sync.exe console_text.exe console_keys.exe; do
  [ -f "$build/bin/$program" ] || fail "$build/bin/$program is missing (build with --tests)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tarvelo-wine-shop.XXXXXX")
lojas=$WINEPREFIX/drive_c/Lojas
shop="$lojas/Caixa São João"
omega="$lojas/Caixa Ωmega"
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  shop_wine reg delete 'HKCU\Software\Wine' /v Version /f >/dev/null 2>&1 || true
  rm -rf "$work" "$lojas"
  psql -q -X -d postgres -c "DROP DATABASE IF EXISTS $database WITH (FORCE)" \
    -c "DROP ROLE IF EXISTS $role" >/dev/null 2>&1 || true
}
trap cleanup EXIT

# A virtual screen for the consoles, before any program of wine starts.
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
DISPLAY=":$(head -1 "$work/display")"
export DISPLAY

# Wine takes its language and code pages from the locale; Debian's `locales` package has the
# sources of pt_BR, compiled here into a folder of our own.
mkdir "$work/locale"
localedef -i pt_BR -f UTF-8 "$work/locale/pt_BR.UTF-8" 2>/dev/null ||
  [ -f "$work/locale/pt_BR.UTF-8/LC_CTYPE" ] || fail "localedef cannot make pt_BR.UTF-8 (locales)"
shop_wine() { LOCPATH=$work/locale LANG=pt_BR.UTF-8 LC_ALL=pt_BR.UTF-8 "${WINE:-wine}" "$@"; }
shop_wine reg add 'HKCU\Software\Wine' /v Version /t REG_SZ /d win7 /f >/dev/null 2>&1

psql -q -X -v ON_ERROR_STOP=1 -d postgres \
  -c "CREATE DATABASE $database TEMPLATE tarvelo_template" >/dev/null
mkdir -p "$shop" "$omega"
cp "$build/bin/tarvelo-sync.exe" "$build/bin/console_text.exe" "$build/bin/console_keys.exe" \
  "$shop/"
printf '[postgres]\r\nserver=127.0.0.1\r\nport=%s\r\ndatabase=%s\r\nuser=postgres\r\n' \
  "$PGPORT" "$database" >"$shop/TarveloMFD.ini"
chmod 600 "$shop/TarveloMFD.ini"
"$linux/bin/mfd-gen" --seed 21 --lines "$lines" --output "$shop/MFD.txt"
"$linux/bin/mfd-gen" --seed 22 --lines "$lines" --output "$omega/MFD Ω.txt"

failed=0
check() {
  if [ "$2" = "$3" ]; then echo "wine-console-shop: $1" >&2; else
    echo "wine-console-shop: NOT $1: '$3', expected '$2'" >&2; failed=1; fi
}
has() { grep -qF -- "$2" "$1"; }
count() { grep -cF -- "$2" "$1" || true; }

# --- In cmd, in a console.
# Runs a batch of commands (ASCII: cmd reads the batch in the console's code page) in cmd in a
# console of its own in the shop's folder, reads back what the console shows into NAME.txt and
# takes the screenshot; then cmd ends and its console goes.
in_console() {
  local name=$1 pid
  shift
  {
    printf '@echo off\r\nchcp 850 > NUL\r\n'
    printf '%s\r\n' "$@"
    printf 'console_text.exe %s.txt\r\necho done > %s.done\r\n' "$name" "$name"
    printf ':shot\r\nif exist %s.shot goto end\r\nping -n 1 -w 100 127.0.0.1 > NUL\r\n' "$name"
    printf 'goto shot\r\n:end\r\n'
  } >"$shop/$name.bat"
  (cd "$shop" && WINE=wineconsole shop_wine cmd /c "$name.bat") >"$work/$name.out" 2>&1 &
  pid=$!
  pids+=("$pid")
  for _ in $(seq 1200); do [ -f "$shop/$name.done" ] && break; sleep 0.1; done
  [ -f "$shop/$name.done" ] || fail "cmd did not run $name.bat"
  sleep 1
  import -window root "$build/screenshot-wine-console-$name.png"
  touch "$shop/$name.shot"
  wait "$pid" 2>/dev/null || true
}

in_console run 'tarvelo-sync.exe --empresa 1 > NUL' 'echo Exit status %ERRORLEVEL%'
screen=$shop/run.txt
coupons=$(psql -X -A -t -d "$database" -c "SELECT count(*) FROM sys_cupom_doc")
check "in the console the run's end reads as written, its summary in Portuguese" "1 1 1 1 1" \
  "$(count "$screen" 'Sincronização concluída !') $(count "$screen" "Qt.Cupons Inseridos: $coupons") \
$(grep -cE '^Execução iniciada em [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}' "$screen" || true) \
$(count "$screen" "Linhas lidas: $lines") $(count "$screen" 'Exit status 0')"
check "in the console the bar's last frame stays" 1 \
  "$(count "$screen" "[##############################] $lines/$lines linhas")"
check "in the console no escape sequence shows" 0 \
  "$(grep -c -e $'\x1b' -e '\[K' -e '←' "$screen" || true)"

in_console log 'tarvelo-sync.exe --empresa 1' 'echo Exit status %ERRORLEVEL%'
screen=$shop/log.txt
check "with the log on the console too, the run's end reads as written" "1 1 1" \
  "$(count "$screen" 'Sincronização concluída !') $(count "$screen" 'Qt.Cupons Inseridos: 0') \
$(count "$screen" 'Exit status 0')"
check "between the log lines no frame of the bar is left" 1 "$(count "$screen" ' linhas/s ')"
check "with the log on the console no escape sequence shows" 0 \
  "$(grep -c -e $'\x1b' -e '\[K' -e '←' "$screen" || true)"

# --- To files.
(cd "$shop" && shop_wine 'C:\Lojas\Caixa São João\tarvelo-sync.exe' --help) >"$work/help.txt"
check "--help, in Portuguese, names the program as started" \
  'Uso: C:\Lojas\Caixa São João\tarvelo-sync.exe [opções] [ARQUIVO]' \
  "$(head -1 "$work/help.txt" | tr -d '\r')"
check "--help names the password file libpq reads on Windows" 1 \
  "$(count "$work/help.txt" 'libpq (%APPDATA%\postgresql\pgpass.conf).')"
check "--help's options in Portuguese" 1 \
  "$(tr -d '\r' <"$work/help.txt" | grep -cF -- '  -e, --empresa <CÓDIGO>   Código da empresa (obrigatório).')"

status=0
(cd "$shop" && shop_wine tarvelo-sync.exe --empresa 1 \
  --report 'C:\Lojas\Caixa Ωmega\relatório Ω.json' 'C:\Lojas\Caixa Ωmega\MFD Ω.txt') \
  >"$work/omega.log" 2>"$work/omega.err" || status=$?
check "a file beyond code page 1252 is read (exit status)" 0 "$status"
check "a file beyond code page 1252 is read (its log lines)" \
  "$(grep -c '^E1[45]' "$omega/MFD Ω.txt")" "$(grep -c '' "$work/omega.log" || true)"
# The name as JSON writes it, its backslashes escaped.
check "the report beyond code page 1252 names the file" 1 \
  "$(count "$omega/relatório Ω.json" '"name": "C:\\Lojas\\Caixa Ωmega\\MFD Ω.txt"')"

status=0
(cd "$shop" && shop_wine tarvelo-sync.exe --empresa 1 \
  --report 'C:\Lojas\Caixa Ωmega\não há\relatório.json' 'C:\Lojas\Caixa Ωmega\falta Ω.txt') \
  >/dev/null 2>"$work/missing.err" || status=$?
check "a missing file fails the run" 1 "$status"
# Wine's Portuguese words for ERROR_FILE_NOT_FOUND and ERROR_PATH_NOT_FOUND.
check "a missing file is told in the system's words" 1 "$(count "$work/missing.err" \
  'Cannot open file "C:\Lojas\Caixa Ωmega\falta Ω.txt". Arquivo não encontrado.')"
report_failure='^não foi possível gravar o relatório C:\\Lojas\\Caixa Ωmega\\não há\\relatório\.json: '
report_failure+='não foi possível criar relatório\.json\.tmp[0-9]+: Caminho não encontrado\.$'
check "a report that cannot be created says why, in the system's words" 1 \
  "$(tr -d '\r' <"$work/missing.err" | grep -cE "$report_failure" || true)"

# --- The password protected by Windows, typed on the console as the shop's IT person would: its
# characters beyond ASCII, a quote, a backslash and a semicolon, for a superuser of its own.
password='Coração"Loja\2024;x'
printf 'CREATE ROLE %s SUPERUSER LOGIN PASSWORD :%s;\n' "$role" "'password'" |
  psql -q -X -v ON_ERROR_STOP=1 -v password="$password" -d postgres >/dev/null
printf '%s' "$password" >"$shop/typed.txt"
printf '[postgres]\r\nserver=127.0.0.1\r\nport=%s\r\ndatabase=%s\r\nuser=%s\r\npassword=errada\r\n' \
  "$PGPORT" "$database" "$role" >"$shop/TarveloMFD.ini"
in_console protect 'set PGPASSWORD=' 'start /b console_keys.exe typed.txt' \
  'tarvelo-sync.exe --protect-password user' 'echo Exit status %ERRORLEVEL%' \
  'tarvelo-sync.exe --empresa 1 --dry-run > NUL' 'echo Exit status %ERRORLEVEL%'
screen=$shop/protect.txt
check "--protect-password asks for the password, and a run logs in with it" "1 2" \
  "$(count "$screen" 'Senha:') $(count "$screen" 'Exit status 0')"
check "the password typed is not shown" 0 "$(count "$screen" '2024;x')"
check "the settings file holds the password protected, not in clear" "1 0" \
  "$(count "$shop/TarveloMFD.ini" 'password_protected=') $(count "$shop/TarveloMFD.ini" 'password=')"

if [ $failed != 0 ]; then
  for file in "$shop/run.txt" "$shop/log.txt" "$shop/protect.txt" "$work/omega.err" \
    "$work/missing.err"; do
    echo "== $file" >&2; cat "$file" >&2 || true
  done
  exit 1
fi
echo "wine-console-shop: screenshots in $build/screenshot-wine-console-{run,log,protect}.png" >&2
