#!/usr/bin/env bash
# Screenshots of the real window program on a virtual X screen with a window manager, driven
# by key presses and clicks like an operator, against a private PostgreSQL of its own:
#   BUILD/screenshot-window.png  the window as it starts
#   BUILD/screenshot-dialog.png  the plain message after "conectar postgres"
#   BUILD/screenshot-run.png     the information box at the end of a run over a generated
#                                MFD.txt, with the memo, the bar and the count behind it
#   scripts/screenshot.sh [BUILD]      BUILD defaults to build
# Needs Xvfb, openbox, xdotool and ImageMagick's import besides what scripts/setup.sh installs.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${1:-build}
password=vorim82

for tool in Xvfb openbox xdotool import; do
  if ! command -v "$tool" >/dev/null; then
    echo "screenshot: $tool is missing: apt-get install xvfb openbox xdotool imagemagick" >&2
    exit 1
  fi
done
cmake --build "$build" --target TarveloMFD mfd-gen default_settings_file >/dev/null

work=$(mktemp -d)
chmod 711 "$work"
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -d "$work/pg/data" ] && bash scripts/pg-private.sh kill "$work/pg" || true
  rm -rf "$work"
}
trap cleanup EXIT

# The program in a folder of its own, with settings that reach the private server.
port=$(TARVELO_PG_PASSWORD=$password bash scripts/pg-private.sh start "$work/pg")
mkdir "$work/app"
cp "$build/bin/TarveloMFD" "$work/app/"
sed "s/^port=.*/port=$port/" "$build/bin/TarveloMFD.ini" >"$work/app/TarveloMFD.ini"
chmod 600 "$work/app/TarveloMFD.ini"
"$build/bin/mfd-gen" --seed 7 --lines 400 --output "$work/app/MFD.txt" 2>/dev/null

# Xvfb picks a free display and writes its number to descriptor 5.
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "screenshot: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1
"$work/app/TarveloMFD" >"$work/program.log" 2>&1 &
program=$!
pids+=("$program")

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Tarvelo Cupons$' | head -1)
sleep 1

# Waits until the program shows a second window (a modal dialog), then lets it paint.
wait_for_dialog() {
  for _ in $(seq 300); do
    [ "$(xdotool search --onlyvisible --pid "$program" 2>/dev/null | wc -l)" -ge 2 ] && break
    sleep 0.1
  done
  sleep 1
}

shot() { import -window root "$build/screenshot-$1.png"; }

shot window
# The focus starts in the memo; Tab goes on to "conectar postgres", Space presses it.
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
xdotool key --clearmodifiers Tab space
wait_for_dialog
shot dialog

# Close the message; from "conectar postgres" five Tabs reach the company box.
xdotool key --clearmodifiers Return
sleep 1
xdotool key --clearmodifiers Tab Tab Tab Tab Tab
xdotool type --delay 50 1
# Back twice to "Sincronizar", press it, and wait for the run's closing message.
xdotool key --clearmodifiers shift+Tab shift+Tab space
wait_for_dialog
shot run
echo "screenshot: $build/screenshot-window.png $build/screenshot-dialog.png $build/screenshot-run.png"
