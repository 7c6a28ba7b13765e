#!/usr/bin/env bash
# Takes docs/window.png: the real program in a virtual X display with a small window
# manager, as it comes up with automatic detection off. Installs what it needs when run
# as root (otherwise names it and stops).
# Usage: scripts/screenshot.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
scripts/deps.sh "${PC_BUILD_PACKAGES[@]}" xvfb openbox xdotool imagemagick

build=${1:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target phone-contrast

# A copy of the program with its own settings file beside it: the user's settings stay
# untouched, and the window comes up at a known place without asking for a port scan.
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cp "$build/src/phone-contrast" "$work/"
printf '[Application]\r\nTop=16\r\nLeft=16\r\n[COMPort]\r\nAutodetect=0\r\n[COM Port]\r\nCOMPortNumber=COM1\r\n' \
  > "$work/phone-contrast.INI"

# Let the X server pick a free display number and tell it on a pipe.
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 420x300x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 50); do [[ -s "$work/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work"
unset QT_QPA_PLATFORM

openbox >/dev/null 2>&1 &
pids+=($!)
"$work/phone-contrast" >/dev/null 2>&1 &
pids+=($!)

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Phone Contrast')
sleep 1  # let the window manager draw the frame and the program its first paint
mkdir -p docs
import -window "$window" -frame docs/window.png
echo "wrote docs/window.png"
