#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds phone-contrast, phone-contrast-cli and virtual-phone in build/ and starts the
# window. Installs the Debian packages it needs when run as root; otherwise names them and
# stops. Options after the script's name go to the window (--port DEVICE, --trace FILE).
#
# PC_RUN_CHECK=1 starts the window on Qt's offscreen platform instead, with a home folder
# of its own in the system's temporary folder, waits for its first paint, closes it as a
# logout would (SIGTERM) and fails unless it ended cleanly and stored its settings. The
# test command runs it so, so that this script is known to work.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
scripts/deps.sh "${PC_BUILD_PACKAGES[@]}"
# A tree the test command configured keeps its own options; a new one gets no tests.
if [[ -f build/CMakeCache.txt ]]; then
  cmake -S . -B build >/dev/null
else
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
fi
cmake --build build --target phone-contrast phone-contrast-cli virtual-phone
window=build/src/qt/phone-contrast
[[ ${PC_RUN_CHECK:-0} == 1 ]] || exec "$window" "$@"

echo "== run.sh: the window, offscreen, to its first paint and a clean close"
work=$(mktemp -d)
settings=build/src/qt/phone-contrast.INI
kept=
pid=
cleanup() {
  [[ -z $pid ]] || kill -KILL "$pid" 2>/dev/null || true
  # The settings the developer's own runs left beside the program stay as they were.
  if [[ -n $kept ]]; then mv -f "$kept" "$settings"; else rm -f "$settings"; fi
  rm -rf "$work"
}
trap cleanup EXIT
if [[ -e $settings ]]; then
  kept=$work/kept.INI
  cp -p "$settings" "$kept"
fi
rm -f "$settings"
fail() {
  echo "run.sh: $*; what the window said:" >&2
  grep -v '^qt\.widgets\.painting' "$work/window.err" >&2 || true
  exit 1
}
# Qt's widget painting log says when the window's first picture reaches its surface.
HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache \
  XDG_RUNTIME_DIR=$work QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="qt.widgets.painting=true" \
  "$window" "$@" 2>"$work/window.err" &
pid=$!
painted=
for _ in $(seq 600); do
  if grep -q '^qt\.widgets\.painting: Flushing .* of TForm1' "$work/window.err"; then painted=1; break; fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
[[ -n $painted ]] || fail "the window did not paint within 60 s"
kill -TERM "$pid"
status=0
for _ in $(seq 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the window did not close within 60 s of SIGTERM"
wait "$pid" || status=$?
pid=
[[ $status -eq 0 ]] || fail "the window ended with $status on SIGTERM"
grep -q '^\[Application\]' "$settings" || fail "the window stored no settings in $settings when it closed"
echo "run.sh: the window painted, closed on SIGTERM and stored its settings"
