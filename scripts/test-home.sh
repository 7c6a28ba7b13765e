# SPDX-License-Identifier: GPL-3.0-or-later
# A home of its own for a run of the tests (sourced by the test scripts): HOME and the XDG
# folders in the system's temporary folder, so that nothing the programs, the browser,
# npm, Wine or any other tool keep there reaches the home of whoever runs the tests.
# shellcheck shell=bash

# Runs a command inside a new such home, removes the home afterwards and returns the
# command's status. A TERM, INT or HUP sent to this shell (a CI's time limit, a kill) is
# passed on to the command, and the home goes once it has ended: nothing keeps running
# unseen.
pc_in_own_home() {
  local home status=0 child
  home=$(mktemp -d "${TMPDIR:-/tmp}/phone-contrast-home.XXXXXX")
  # In the background so that this shell can pass a signal on; stdin stays the caller's.
  PC_TEST_HOME=$home HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
    XDG_CACHE_HOME=$home/.cache XDG_STATE_HOME=$home/.local/state "$@" <&0 &
  child=$!
  trap 'kill -TERM "$child" 2>/dev/null' TERM INT HUP
  wait "$child" || status=$?
  # A signal ends the wait early: wait again until the command has really ended.
  while kill -0 "$child" 2>/dev/null; do
    status=0
    wait "$child" || status=$?
  done
  trap - TERM INT HUP
  rm -rf "$home"
  return "$status"
}

# At the top of a test script, as `pc_own_home "$0" "$@"`: runs the script again inside a
# home of its own and ends with its status, unless it runs inside one already.
pc_own_home() {
  [[ -z ${PC_TEST_HOME:-} ]] || return 0
  local status=0
  pc_in_own_home "$@" || status=$?
  exit "$status"
}

# What lies under a folder: each entry's type, path, size and time of change, in order.
# Paths given after the folder (relative to it) are left out with all beneath them.
pc_tree_listing() {
  local top=$1 skip=() path
  shift
  for path in "$@"; do skip+=(-path "$top/$path" -o); done
  find "$top" -xdev \( "${skip[@]}" -false \) -prune -o \
    \( -type d -printf 'd %P\n' \) -o \( -printf '%y %P %s %T@\n' \) 2>/dev/null | LC_ALL=C sort
}
