#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes docs/window.png and docs/window-200.png: the real program in a virtual X display
# with a small window manager, as it comes up with automatic detection off, at 100 % and
# at 200 % (QT_SCALE_FACTOR=2, as on a 4K screen). Installs what it needs when run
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
cp "$build/src/qt/phone-contrast" "$work/"
printf '[Application]\r\nTop=16\r\nLeft=16\r\n[COMPort]\r\nAutodetect=0\r\n[COM Port]\r\nCOMPortNumber=COM1\r\n' \
  > "$work/phone-contrast.INI"

# One picture at one scale; the X server picks a free display number and tells it on a pipe.
shoot() {
  local scale=$1 out=$2 width=$3 height=$4 shot=()
  rm -f "$work/display"
  exec 3> "$work/display"
  Xvfb -displayfd 3 -screen 0 "${width}x${height}x24" -nolisten tcp >/dev/null 2>&1 &
  shot+=($!)
  exec 3>&-
  for _ in $(seq 50); do [[ -s "$work/display" ]] && break; sleep 0.1; done
  export DISPLAY=":$(cat "$work/display")"
  openbox >/dev/null 2>&1 &
  shot+=($!)
  QT_SCALE_FACTOR=$scale "$work/phone-contrast" >"$work/program.log" 2>&1 &
  shot+=($!)
  pids+=("${shot[@]}")
  local window
  window=$(timeout 20 xdotool search --sync --onlyvisible --name "^Phone Contrast") || { cat "$work/program.log" >&2; return 1; }
  sleep 1  # let the window manager draw the frame and the program its first paint
  mkdir -p docs
  import -window "$window" -frame "$out"
  echo "wrote $out"
  for pid in "${shot[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait "${shot[@]}" 2>/dev/null || true
}

export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work"
unset QT_QPA_PLATFORM
shoot 1 docs/window.png 420 300
shoot 2 docs/window-200.png 840 600
