#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes docs/windows-idle.png, docs/windows-service.png and docs/windows-high-contrast.png:
# the real phone-contrast.exe under Wine in a Wine desktop of its own (so the title bar
# and frame are Windows' own look), on a virtual X display, idle and in service mode with
# the virtual phone behind COM7, the last in the colours of Windows' "High Contrast Black". Builds what it needs in build-mingw (run scripts/test-windows.sh once first).
# Installs its Debian packages when run as root (otherwise names them and stops).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/packages.sh
scripts/deps.sh "${PC_WINDOWS_PACKAGES[@]}" imagemagick xdotool

cross=$root/build-mingw
host_build=$root/build-posix-for-wine
[[ -f "$cross/CMakeCache.txt" ]] || { echo "no $cross: run scripts/test-windows.sh first" >&2; exit 1; }
cmake --build "$host_build" -j2 >/dev/null
cmake --build "$cross" -j2 --target phone-contrast >/dev/null

source scripts/wine-env.sh
work=$(mktemp -d)
phone_pid=
cleanup() {
  stop_wine_and_display
  if [[ -n "$phone_pid" ]]; then kill "$phone_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
# The high-contrast colours live in the prefix's registry while the last picture is
# taken; the prefix gets Wine's own colours back however the script ends.
high_contrast=(Window "0 0 0" WindowText "255 255 255" ButtonFace "0 0 0" ButtonText "255 255 255"
               Hilight "26 235 255" HilightText "0 0 0" GrayText "63 242 63"
               ButtonShadow "255 255 255" ButtonHilight "255 255 255" WindowFrame "255 255 255")
colours() {  # add | delete
  local i
  for ((i = 0; i < ${#high_contrast[@]}; i += 2)); do
    if [[ $1 == add ]]; then
      wine reg add 'HKCU\Control Panel\Colors' /v "${high_contrast[i]}" /d "${high_contrast[i + 1]}" /f
    else
      wine reg delete 'HKCU\Control Panel\Colors' /v "${high_contrast[i]}" /f
    fi
  done >/dev/null 2>&1 || true
}
cleanup_colours=
trap 'if [[ -n "$cleanup_colours" ]]; then colours delete; fi; cleanup' EXIT
PC_SCREEN=640x480x24 start_display
start_wine
export DISPLAY=$PC_GUI_DISPLAY

# The phone: switched on, so the first probe is answered; a small-range model.
coproc PHONE { exec "$host_build/wine-phone-host" --link "$WINEPREFIX/dosdevices/com7"; }
phone_pid=$PHONE_PID
read -r -t 30 port <&"${PHONE[0]}"
exec 5<>"/dev/tcp/127.0.0.1/$port"
order() {
  local answer
  echo "$1" >&5
  read -r answer <&5
  [[ "$answer" == ok* ]] || { echo "phone: $1: $answer" >&2; return 1; }
}

# A copy with its own settings file: the window at a known place, the phone's port chosen.
cp "$cross/src/win32/phone-contrast.exe" "$work/"
printf '[Application]\r\nTop=12\r\nLeft=12\r\n[COMPort]\r\nAutodetect=0\r\n[COM Port]\r\nCOMPortNumber=COM7\r\n' \
  > "$work/phone-contrast.INI"
size=384x276  # the window's frame and a margin of the desktop around it
start_desktop() {
  wine explorer "/desktop=phone-contrast,$size" "$(winepath -w "$work/phone-contrast.exe")" \
    >"$work/wine.out" 2>&1 &
  desktop=$(timeout 30 xdotool search --sync --name '^phone-contrast - Wine desktop$' | head -1)
  sleep 2  # the first paint of every control
}
# "start service mode": in a Wine desktop the program's windows are drawn inside the
# desktop's X window, so the click goes there, at Windows screen coordinates: the frame is
# at 12, 12, and the button (client 8, 56, 337 x 41) lies 22 to 30 pixels of title bar
# lower, whatever the frame's theme; its middle row is hit either way.
start_service_mode() {
  xdotool mousemove --window "$desktop" $((12 + 4 + 176)) $((12 + 30 + 76)) click 1
  order "wait-stage service-mode"
  order "wait-frames 4"  # ping(s), model, block: the window shows the phone
  sleep 2
}

order "phone on model=S45 block=1C112233445566778899"
start_desktop
mkdir -p docs
import -window "$desktop" docs/windows-idle.png
echo "wrote docs/windows-idle.png"
start_service_mode
import -window "$desktop" docs/windows-service.png
echo "wrote docs/windows-service.png"

# High contrast: every program of the prefix started anew, so each reads the colours.
wineserver -k || true
cleanup_colours=1
start_wine
colours add
order "phone on model=S45 block=1C112233445566778899"
start_desktop
start_service_mode
import -window "$desktop" docs/windows-high-contrast.png
echo "wrote docs/windows-high-contrast.png"
