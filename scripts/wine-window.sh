#!/usr/bin/env bash
# The Windows window program under wine on a virtual X screen, driven by key presses like an
# operator through a real run against a private PostgreSQL of its own: connect (Enter on the
# focused "conectar postgres"), the plain message, the company code, "Sincronizar" (Space), the
# closing information box, "conectar postgres" again and its message; then the rows are checked.
# A second run over the same file is asked to close by Alt+F4 while it goes on: the window stays
# until the run has shown its closing box, and the program ends once that is closed. Then the program again, connecting to a server that
# takes the connection and never answers: while it waits the window repaints what is typed, a
# close waits for the connect's end, and the answer time-out ends in the error box. Before the
# program, the tests of the window and of its own controls (form_window_test.exe: the labels
# beneath the boxes, the busy cursor, where the plain message stands; log_list_test.exe: the
# memo), when the build has its tests, run on the same screen.
# Screenshots:
#   BUILD/screenshot-wine-window.png      the window as it starts
#   BUILD/screenshot-wine-dialog.png      the plain message after "conectar postgres"
#   BUILD/screenshot-wine-run.png         the information box at the end of the run
#   BUILD/screenshot-wine-dialog-again.png  the plain message of a second connect
#   BUILD/screenshot-wine-connecting.png  a server box typed into while the window connects
#   BUILD/screenshot-wine-silent.png      the error box that ends that connect
#   scripts/wine-window.sh [BUILD]    BUILD (the Windows build folder) defaults to build-windows
# Needs wine, Xvfb, openbox, xdotool, ImageMagick's import, psql, perl and TarveloMFD.exe in
# BUILD/bin; the MFD.txt comes from mfd-gen (build/bin/mfd-gen, else BUILD/bin/mfd-gen.exe).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${1:-build-windows}
password=vorim82
# Enough lines, one statement at a time, for the second run to last a few seconds under wine.
lines=1200

fail() { echo "wine-window: $*" >&2; exit 1; }
for tool in wine Xvfb openbox xdotool import psql perl; do
  command -v "$tool" >/dev/null || fail "$tool is missing"
done
[ -f "$build/bin/TarveloMFD.exe" ] || fail "$build/bin/TarveloMFD.exe is missing"

work=$(mktemp -d)
chmod 711 "$work"
pids=()
export WINEPREFIX=${WINEPREFIX:-$(cd "$build" && pwd)/wineprefix} WINEDEBUG=-all
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
  wait 2>/dev/null || true
  [ -d "$work/pg/data" ] && bash scripts/pg-private.sh kill "$work/pg" || true
  rm -rf "$work"
}
trap cleanup EXIT

# The program in a folder of its own, with settings that reach the private server.
port=$(TARVELO_PG_PASSWORD=$password bash scripts/pg-private.sh start "$work/pg")
mkdir "$work/app"
cp "$build/bin/TarveloMFD.exe" "$work/app/"
printf '[postgres]\nserver=127.0.0.1\nport=%s\npassword=%s\n[mfd]\nbatch=1\n' "$port" \
  "$password" >"$work/app/TarveloMFD.ini"
chmod 600 "$work/app/TarveloMFD.ini"
if [ -x "${TARVELO_BUILD:-build}"/bin/mfd-gen ]; then
  "${TARVELO_BUILD:-build}"/bin/mfd-gen --seed 7 --lines "$lines" --output "$work/app/MFD.txt" 2>/dev/null
else
  wine "$build/bin/mfd-gen.exe" --seed 7 --lines "$lines" --output "$work/app/MFD.txt" 2>/dev/null
fi
coupons=$(grep -c '^E14' "$work/app/MFD.txt")

# Xvfb picks a free display and writes its number to descriptor 5.
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$work/display")"
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1
for test in form_window_test log_list_test; do
  [ -f "$build/bin/$test.exe" ] || continue
  wine "$build/bin/$test.exe" >"$work/$test.log" 2>&1 ||
    { cat "$work/$test.log" >&2; fail "$test.exe failed"; }
  echo "wine-window: $test.exe $(grep -F '[  PASSED  ]' "$work/$test.log" | tr -d '\r')"
done
(cd "$work/app" && exec wine TarveloMFD.exe) >"$work/program.log" 2>&1 &
program=$!
pids+=("$program")

# A window of that title, waited for (the first start of wine makes its prefix).
wait_for() {
  timeout "${2:-60}" xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -1
}
shot() { sleep 1; import -window root "$build/screenshot-wine-$1.png"; }
sql() { PGPASSWORD=$password psql -h 127.0.0.1 -p "$port" -U postgres -d SYS_DADOS -Atc "$1"; }

window=$(wait_for 'Tarvelo Cupons' 180)
[ -n "$window" ] || fail "the window did not show"
shot window
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
# The focus starts in the memo; Tab goes on to "conectar postgres", Enter presses it.
xdotool key --clearmodifiers Tab Return
[ -n "$(wait_for Tarvelomfd)" ] || fail "no message after connecting"
shot dialog
xdotool key --clearmodifiers Return
sleep 1
# From "conectar postgres" five Tabs reach the company box; Enter there presses nothing.
xdotool key --clearmodifiers Tab Tab Tab Tab Tab
xdotool type --delay 50 1
xdotool key --clearmodifiers Return
sleep 1
[ -z "$(xdotool search --onlyvisible --name '^(Tarvelomfd|Vek-Moru)$' 2>/dev/null)" ] ||
  fail "Enter in the company box opened a dialog"
# Back twice to "Sincronizar", Space presses it; the run ends with its information box.
xdotool key --clearmodifiers shift+Tab shift+Tab space
[ -n "$(wait_for Vek-Moru 120)" ] || fail "the run did not end with its information box"
shot run
xdotool key --clearmodifiers Return
sleep 1
# From "Sincronizar" back three times to "conectar postgres": a second plain message, which
# stands where the first did.
xdotool key --clearmodifiers shift+Tab shift+Tab shift+Tab Return
[ -n "$(wait_for Tarvelomfd)" ] || fail "no message after connecting again"
shot dialog-again
xdotool key --clearmodifiers Return
sleep 1

stored=$(sql "SELECT count(*) FROM sys_cupom_doc")
items=$(sql "SELECT count(*) FROM sys_cupom_pro")
[ "$stored" = "$coupons" ] || fail "$stored coupons stored, $coupons in the file"
[ "$items" -gt 0 ] || fail "no item stored"

# The same again into empty tables, asked to close while it runs: it goes on to its closing box.
# A run that only found its rows could end before the key, so this one inserts them again; the
# window takes the key from its queue while the run goes on.
sql "TRUNCATE sys_cupom_pro, sys_cupom_doc" >/dev/null
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
# From "conectar postgres" three Tabs reach "Sincronizar".
xdotool key --clearmodifiers Tab Tab Tab space
sleep 0.3
xdotool key --clearmodifiers alt+F4
[ -n "$(wait_for Vek-Moru 120)" ] || fail "the run asked to close did not end with its box"
kill -0 "$program" 2>/dev/null || fail "the program ended before its run"
xdotool key --clearmodifiers Return
for _ in $(seq 100); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
kill -0 "$program" 2>/dev/null && fail "the program did not end after the run it waited for"
[ "$(sql "SELECT count(*) FROM sys_cupom_doc")" = "$coupons" ] ||
  fail "the second run did not store the file's coupons once"

# A server that takes the connection and never answers, on another loopback address at the same
# port (the kernel takes the connections it never accepts).
perl -MIO::Socket::INET -e 'my $s = IO::Socket::INET->new(LocalAddr => "127.0.0.2",
  LocalPort => $ARGV[0], Proto => "tcp", Listen => 8) or die "silent server: $!\n"; sleep 600' \
  "$port" &
pids+=($!)
(cd "$work/app" && exec wine TarveloMFD.exe) >>"$work/program.log" 2>&1 &
program=$!
pids+=("$program")
window=$(wait_for 'Tarvelo Cupons' 60)
[ -n "$window" ] || fail "the window did not show again"
sleep 1
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
# From the memo, two Tabs reach the server box, its text selected; back to "conectar postgres".
xdotool key --clearmodifiers Tab Tab
xdotool type --delay 50 127.0.0.2
xdotool key --clearmodifiers shift+Tab Return
sleep 1
looks() { import -window "$window" png:- | md5sum; }
connecting=$(looks)
# The server box again, typed into while the connect waits for its answer.
xdotool key --clearmodifiers Tab
xdotool type --delay 50 10.0.0.9
sleep 1
[ "$(looks)" != "$connecting" ] || fail "the window did not repaint while it connected"
import -window root "$build/screenshot-wine-connecting.png"
xdotool key --clearmodifiers alt+F4
sleep 1
kill -0 "$program" 2>/dev/null || fail "the window closed while it connected"
[ -n "$(wait_for Tarvelomfd 60)" ] || fail "the connect to a silent server ended in no error box"
shot silent
xdotool key --clearmodifiers Return
for _ in $(seq 100); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
kill -0 "$program" 2>/dev/null && fail "the program did not end after the connect it waited for"
echo "wine-window: $stored coupons and $items items stored; the window answered while it" \
  "connected to a silent server;" \
  "$build/screenshot-wine-{window,dialog,run,dialog-again,connecting,silent}.png"
