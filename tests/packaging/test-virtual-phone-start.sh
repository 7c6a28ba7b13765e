#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# virtual-phone as people start it: with & in an interactive shell that has job control
# (it must not stop on reading the terminal), and from a script, where & gives it
# /dev/null as standard input (it must not end there). Each time phone-contrast-cli must
# reach it after the start, and only what should end it ends it.
# Usage: test-virtual-phone-start.sh VIRTUAL_PHONE PHONE_CONTRAST_CLI
set -euo pipefail
phone=$1
cli=$2
work=$(mktemp -d)
shell_pid=
cleanup() {
  [[ -n $shell_pid ]] && kill -KILL "$shell_pid" 2>/dev/null
  pkill -KILL -F "$work/pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [[ -f $work/shell.log ]] && { echo "--- the pseudo-terminal shell's screen:" >&2; cat -v "$work/shell.log" >&2; }
  exit 1
}
# Waits up to 30 s for a condition (a command); generous, as the machine may be busy.
wait_for() {
  local what=$1
  shift
  for _ in $(seq 300); do "$@" && return 0; sleep 0.1; done
  fail "waited 30 s for $what"
}
has_line() { [[ -s $1 && $(wc -l <"$1") -ge 1 ]]; }
state_of() { sed -E 's/^[0-9]+ \(.*\) ([A-Za-z]) .*/\1/' "/proc/$1/stat" 2>/dev/null; }
# The phone answers phone-contrast-cli, and is still running (not stopped) after it.
answers() {
  local pty=$1 pid=$2 status=0
  "$cli" info --port "$pty" --wait 20 >"$work/info.out" 2>"$work/info.err" || status=$?
  [[ $status -eq 0 ]] || { cat "$work/info.err" >&2; fail "phone-contrast-cli info --port $pty ended with $status"; }
  grep -q '^model     S45i$' "$work/info.out" || fail "phone-contrast-cli got no model from $pty"
  local state
  state=$(state_of "$pid")
  [[ -n $state && $state != [Tt] ]] || fail "virtual-phone (process $pid) is '${state:-gone}' after serving"
}

# --- An interactive bash with job control on a pseudo-terminal (script(1) makes it), fed
# what a person would type. Started with & from here, it would inherit SIGINT ignored, as
# a terminal's shell never has it.
mkfifo "$work/keys"
TERM=dumb env --default-signal=INT,QUIT script -q -f -e -c "bash --norc --noprofile -i" /dev/null \
  <"$work/keys" >"$work/shell.log" 2>&1 &
shell_pid=$!
exec 3>"$work/keys"
type_line() { printf '%s\n' "$1" >&3; }

# virtual-phone & typed into the shell: it must keep running in the background and serve.
# Once let go it stays off until its power key (Enter in the foreground) switches it on.
start_in_background() {
  rm -f "$work/pty" "$work/pid"
  type_line "\"$phone\" --power-on-after 1000000000 >\"$work/pty\" 2>\"$work/phone.err\" & echo \$! >\"$work/pid\""
  wait_for "the phone started with & to print its device" has_line "$work/pty"
  wait_for "the shell to note the phone's process id" has_line "$work/pid"
  pid=$(cat "$work/pid")
  answers "$(head -n 1 "$work/pty")" "$pid"
}

# 1. Started with &, it runs on in the background.
start_in_background

# 2. fg brings it to the foreground, where its own terminal tells it to end: Ctrl-D.
type_line "fg; echo \"fg ended \$?\" >\"$work/fg-status\""
in_foreground() {
  local fields
  read -r -a fields < <(sed -E 's/^[0-9]+ \(.*\) //' "/proc/$pid/stat" 2>/dev/null) || return 1
  [[ ${fields[2]} == "${fields[5]}" ]]  # its process group is the terminal's foreground one
}
wait_for "fg to put the phone in the foreground" in_foreground
# Enter at its own terminal is the power key: it is switched on at once and serves again.
powered_on_twice() { [[ $(grep -c 'virtual-phone: powered on, waiting for the probe' "$work/phone.err") -ge 2 ]]; }
printf '\n' >&3
wait_for "Enter to switch the phone on again" powered_on_twice
answers "$(head -n 1 "$work/pty")" "$pid"
printf '\004' >&3
wait_for "Ctrl-D to end the phone in the foreground" has_line "$work/fg-status"
[[ $(cat "$work/fg-status") == "fg ended 0" ]] || fail "after Ctrl-D: $(cat "$work/fg-status")"

# 3. Started with & again, SIGINT ends it (job control gives it no ignored SIGINT).
start_in_background
type_line "kill -INT $pid; wait $pid; echo \"wait \$?\" >\"$work/int-status\""
wait_for "SIGINT to end the phone" has_line "$work/int-status"
[[ $(cat "$work/int-status") == "wait 130" ]] || fail "after SIGINT: $(cat "$work/int-status")"
type_line "exit"
exec 3>&-
wait "$shell_pid" || true
shell_pid=
grep -q 'Stopped' "$work/shell.log" && fail "the shell reported the phone stopped"

# --- From this script: & gives it /dev/null as standard input; it runs on until SIGTERM.
rm -f "$work/pty"
"$phone" >"$work/pty" 2>"$work/phone.err" &
pid=$!
echo "$pid" >"$work/pid"
[[ $(readlink "/proc/$pid/fd/0") == /dev/null ]] || fail "the script's & gave no /dev/null"
wait_for "the phone started from a script to print its device" has_line "$work/pty"
sleep 0.5  # an end at /dev/null comes at once; give it the chance to show
answers "$(head -n 1 "$work/pty")" "$pid"
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[[ $status -eq 143 ]] || { cat "$work/phone.err" >&2; fail "the phone ended with $status on SIGTERM, not 143"; }
echo "virtual-phone: serves when started with & (job control and script), is switched on by Enter, ends on Ctrl-D, SIGINT and SIGTERM"
