#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a Windows test under Wine with a virtual phone behind COM7 of the Wine prefix.
# Usage: with-phone-host.sh PHONE_HOST WINE TEST_EXE [ARGS...]
# The phone host links $WINEPREFIX/dosdevices/com7 to its pseudo-terminal and takes the
# test's orders on the loopback port it prints; the test finds both in its environment.
set -uo pipefail
host=$1 wine=$2
shift 2
prefix=${WINEPREFIX:-$HOME/.wine}
[[ -d "$prefix/dosdevices" ]] || { echo "with-phone-host: no Wine prefix at $prefix" >&2; exit 1; }

coproc PHONE { exec "$host" --link "$prefix/dosdevices/com7"; }
host_pid=$PHONE_PID
if ! read -r -t 30 port <&"${PHONE[0]}"; then
  echo "with-phone-host: the phone host did not start" >&2
  exit 1
fi
export PC_PHONE_CONTROL=$port PC_PHONE_COM=COM7
"$wine" "$@"
rc=$?
eval "exec ${PHONE[1]}>&-"  # end of input: the host removes the link and ends
wait "$host_pid" 2>/dev/null
exit $rc
