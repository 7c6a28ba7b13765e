#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window as a package installs it, under the /usr prefix (staged with DESTDIR): it
# keeps its settings in the user's folder and writes nothing beside itself, also when run
# as root, who could write there (the test's own user runs it; as root this is the case
# that matters). A settings file beside it fills the user's file once.
# Usage: test-installed-settings.sh CMAKE BUILD_DIR
set -euo pipefail
cmake=$1
build=$2
work=$(mktemp -d)
pid=
cleanup() {
  [[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [[ -f $work/window.log ]] && { echo "--- the window's output:" >&2; cat "$work/window.log" >&2; }
  exit 1
}

DESTDIR=$work/root "$cmake" --install "$build" --prefix /usr >/dev/null
bin=$work/root/usr/bin
[[ -x $bin/phone-contrast ]] || fail "cmake --install put no window into $bin"
programs=$(ls "$bin")
home=$work/home
user_file=$home/.config/phone-contrast/phone-contrast.INI
mkdir -p "$home" "$work/run"
chmod 700 "$work/run"

# True once the process catches SIGTERM: the window closes on it as on its close box.
catches_term() {
  local mask
  mask=$(awk '/^SigCgt:/ { print $2 }' "/proc/$1/status" 2>/dev/null) || return 1
  [[ -n $mask ]] && (((16#$mask >> 14) & 1))
}
# Starts the installed window, waits (30 s at most: the machine may be busy) until it
# would close cleanly on SIGTERM, closes it so, and checks that it ended well.
run_window() {
  env -i PATH="$PATH" HOME="$home" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen \
    "$bin/phone-contrast" >"$work/window.log" 2>&1 &
  pid=$!
  for _ in $(seq 300); do
    catches_term "$pid" && break
    sleep 0.1
  done
  catches_term "$pid" || fail "the window did not come up within 30 s"
  kill -TERM "$pid"
  local status=0
  wait "$pid" || status=$?
  pid=
  [[ $status -eq 0 ]] || fail "the window ended with $status"
  [[ $(ls "$bin") == "$programs" ]] || fail "the window wrote beside itself: $(ls "$bin")"
}

# No settings anywhere: the user's file is made, nothing beside the program.
run_window
[[ -f $user_file ]] || fail "no settings file in the user's folder: $user_file"
grep -q '^COMPortNumber=' "$user_file" || fail "the user's file lacks the port: $(cat "$user_file")"

# A file beside the program (the administrator's defaults) starts the user's file, with
# the lines the program does not know; the file beside stays as it was.
rm "$user_file"
printf '; bench 3\r\n[COMPort]\r\nAutodetect=0\r\n[COM Port]\r\nCOMPortNumber=COM7\r\n' \
  >"$bin/phone-contrast.INI"
programs=$(ls "$bin")
cp "$bin/phone-contrast.INI" "$work/beside.INI"
run_window
grep -q '^; bench 3' "$user_file" || fail "the user's file was not started from the one beside"
grep -q '^COMPortNumber=COM7' "$user_file" || fail "the remembered port was lost: $(cat "$user_file")"
grep -q '^Autodetect=0' "$user_file" || fail "the detection choice was lost: $(cat "$user_file")"
cmp -s "$bin/phone-contrast.INI" "$work/beside.INI" || fail "the file beside the program changed"

# Once: from now on the user's file is the one read.
printf '[COMPort]\r\nAutodetect=0\r\n[COM Port]\r\nCOMPortNumber=COM9\r\n' >"$bin/phone-contrast.INI"
run_window
grep -q '^COMPortNumber=COM7' "$user_file" || fail "the file beside was read again: $(cat "$user_file")"
echo "installed window: settings in $user_file, nothing beside it"
