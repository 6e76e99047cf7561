#!/usr/bin/env bash
# Screenshots of the real window program on a virtual X screen with a window manager:
#   BUILD/screenshot-window.png  the window as it starts
#   BUILD/screenshot-dialog.png  the same with the dialog of a connect attempt open
# (the plain message when the server in TarveloMFD.ini answers, the error box otherwise).
#   scripts/screenshot.sh [BUILD]      BUILD defaults to build
# Needs Xvfb, openbox, xdotool and ImageMagick's import.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${1:-build}

for tool in Xvfb openbox xdotool import; do
  if ! command -v "$tool" >/dev/null; then
    echo "screenshot: $tool is missing: apt-get install xvfb openbox xdotool imagemagick" >&2
    exit 1
  fi
done
cmake --build "$build" --target TarveloMFD >/dev/null

work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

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
"$build/bin/TarveloMFD" >"$work/program.log" 2>&1 &
pids+=($!)

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Tarvelo Cupons$' | head -1)
sleep 1
import -window root "$build/screenshot-window.png"

# The focus starts in the memo; Tab goes on to "conectar postgres", Space presses it.
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
xdotool key --clearmodifiers Tab space
# Whatever dialog the connect attempt opens is modal: wait for a second visible window.
for _ in $(seq 150); do
  [ "$(xdotool search --onlyvisible --pid "${pids[2]}" 2>/dev/null | wc -l)" -ge 2 ] && break
  sleep 0.1
done
sleep 1
import -window root "$build/screenshot-dialog.png"
echo "screenshot: $build/screenshot-window.png $build/screenshot-dialog.png"
