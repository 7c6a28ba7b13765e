# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# The Wine side of the Windows scripts (test-windows.sh, benchmark-windows.sh,
# screenshot-windows.sh), sourced after $cross (the MinGW-w64 build folder) is set.

# A prefix of our own, so nothing of the user's Wine setup is touched or needed; no
# Mono or Gecko download prompts; making the prefix needs no display.
export WINEPREFIX=$cross/wineprefix
# A crashing test ends at once instead of waiting in Wine's debugger.
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=,winedbg.exe=d"
# Wine names Unix files in the locale's character set: without a UTF-8 locale (a bare
# machine or container has none set) it cannot create the non-ASCII folders the tests use.
export LC_ALL=C.UTF-8
export HOME=${HOME:-$PWD}

# One wineserver for the whole run, so each test starts fast. It and Wine's own system
# processes (services, device manager), started here by wineboot, write to a log: had the
# first test started them, they would hold CTest's output pipe open to the end, and the
# server's messages (it dumps its objects when a pseudo-terminal it held hangs up) would
# land in the test output.
# Wine's desktop (explorer.exe) takes its graphics driver from the display it was started
# with: started without one, no window of any later program reaches X. So it gets the X
# display (start_display first), while the programs that need none still run without it.
start_wine() {
  wineserver -w  # a server left from wineboot -i ends within seconds
  wineserver -p 2>"$cross/wine.log" </dev/null &
  export PC_WINESERVER_PID=$!
  DISPLAY=${PC_GUI_DISPLAY:-} wineboot >>"$cross/wine.log" 2>&1 </dev/null
}

# An X display for the windows; the X server picks a free number and tells it on a pipe.
# Tests get it only through tests/windows/with-display.sh: the others need none.
display_pid=
start_display() {
  local numbers
  numbers=$(mktemp)
  exec 3>"$numbers"
  Xvfb -displayfd 3 -screen 0 "${PC_SCREEN:-1280x1024x24}" -nolisten tcp >/dev/null 2>&1 &
  display_pid=$!
  exec 3>&-
  for _ in $(seq 100); do [[ -s "$numbers" ]] && break; sleep 0.1; done
  [[ -s "$numbers" ]] || { echo "Xvfb did not start" >&2; return 1; }
  export PC_GUI_DISPLAY=":$(cat "$numbers")"
  rm -f "$numbers"
}

stop_wine_and_display() {
  wineserver -k 2>/dev/null || true
  if [[ -n "$display_pid" ]]; then kill "$display_pid" 2>/dev/null || true; fi
}
