#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Windows side (serial link, protocol, settings, and the Win32 window
# phone-contrast.exe) with MinGW-w64 and runs its tests under Wine: the Win32 driver's and
# the window's against a virtual phone behind COM7 of a Wine prefix of its own, the
# window's on an X display of its own (Xvfb). Installs the Debian packages it needs when
# run as root; otherwise names them and stops. Prints how long each step took.
set -euo pipefail
source "$(dirname "$0")/test-home.sh"
pc_own_home "$0" "$@"
cd "$(dirname "$0")/.."
root=$PWD
source scripts/packages.sh

cross=$root/build-mingw
host_build=$root/build-posix-for-wine

step() {
  local name=$1 start=$SECONDS
  shift
  echo "== windows: $name"
  "$@"
  echo "== windows: $name took $((SECONDS - start)) s"
}

step "packages" scripts/deps.sh "${PC_WINDOWS_PACKAGES[@]}"

# The phone host is a Linux program; it needs nothing of the native build but a compiler.
build_phone_host() {
  cmake -S tests/windows/phonehost -B "$host_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$host_build"
}
step "phone host (native)" build_phone_host

configure_cross() {
  cmake -S . -B "$cross" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DBUILD_TESTING=ON -DPC_WERROR=ON \
    -DPC_PHONE_HOST="$host_build/wine-phone-host" >/dev/null
}
step "configure (MinGW-w64)" configure_cross
step "build (MinGW-w64)" cmake --build "$cross" -j2

# The command-line tool hears logoff and shutdown only while no user32 or gdi32 is in the
# process: Windows sends CTRL_LOGOFF_EVENT and CTRL_SHUTDOWN_EVENT to no console process
# that has loaded either. shell32 brings both in. None of them may be in its import table.
check_console_imports() {
  local exe=$cross/src/cli/phone-contrast-cli.exe dlls
  dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
  echo "$(basename "$exe") imports:" $dlls
  if grep -qiE '^(shell32|user32|gdi32)\.dll$' <<<"$dlls"; then
    echo "$(basename "$exe") imports shell32, user32 or gdi32: logoff and shutdown would not reach it" >&2
    return 1
  fi
}
step "console imports" check_console_imports

source scripts/wine-env.sh
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  step "wine prefix" wineboot -i
fi
trap stop_wine_and_display EXIT
step "X display (Xvfb)" start_display
step "wine server" start_wine

step "tests (Wine)" ctest --test-dir "$cross" --output-on-failure --timeout 300

# The release archive as a user gets it: built by CPack, unpacked, its programs needing no
# DLL but Windows' own, the licence and the notices of what is linked in beside them, and
# the unpacked phone-contrast.exe started under Wine (it comes up, shows its title,
# version and themed controls, and stores its settings at close). Packed twice, it is the
# same bytes (the whole build twice: scripts/test-reproducible.sh).
package_and_try() {
  rm -rf "$cross/package" "$cross/package-again"
  (cd "$cross" && cpack -G ZIP -B "$cross/package" >/dev/null)
  local archive
  archive=$(ls "$cross"/package/phone-contrast-*-windows-x64.zip)
  echo "$(basename "$archive"): $(stat -c %s "$archive") bytes"
  sleep 1  # a second later: a time CPack takes from the clock would now differ
  (cd "$cross" && cpack -G ZIP -B "$cross/package-again" >/dev/null)
  if ! cmp "$archive" "$cross/package-again/${archive##*/}"; then
    echo "packed twice, the archive differs: its times or order are not fixed" >&2
    return 1
  fi
  mkdir "$cross/package/unpacked"
  (cd "$cross/package/unpacked" && cmake -E tar xf "$archive")
  local top
  top=$(ls -d "$cross"/package/unpacked/phone-contrast-*-windows-x64)
  ls -l "$top"
  # Each file once, at the top of the folder: nothing beside it, no bin/ with copies.
  local files expected
  files=$(cd "$cross/package/unpacked" && find . -mindepth 1 -printf '%y %P\n' | LC_ALL=C sort)
  expected="d ${top##*/}
f ${top##*/}/COPYING.txt
f ${top##*/}/README.txt
f ${top##*/}/THIRD-PARTY.txt
f ${top##*/}/phone-contrast-cli.exe
f ${top##*/}/phone-contrast.exe"
  if [[ $files != "$expected" ]]; then
    printf 'the archive holds:\n%s\nexpected:\n%s\n' "$files" "$expected" >&2
    return 1
  fi
  # The notices are the tree's, with Windows' line ends.
  local notice
  for notice in COPYING THIRD-PARTY; do
    if ! sed 's/$/\r/' "$root/$notice" | cmp -s - "$top/$notice.txt"; then
      echo "$notice.txt in the archive is not the tree's $notice with CRLF line ends" >&2
      return 1
    fi
  done
  local exe dll
  for exe in "$top"/*.exe; do
    while read -r dll; do
      case "${dll,,}" in
        kernel32.dll|user32.dll|gdi32.dll|comctl32.dll|advapi32.dll|shell32.dll|winmm.dll|msvcrt.dll|ws2_32.dll|bcrypt.dll) ;;
        *) echo "$(basename "$exe") needs $dll, which is not part of Windows" >&2; return 1 ;;
      esac
    done < <(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
  done
  PC_PROGRAM=$(winepath -w "$top/phone-contrast.exe") DISPLAY=$PC_GUI_DISPLAY \
    wine "$cross/tests/windows/win32_window_test.exe" \
    --gtest_filter='Window.TitleIconAndVersion:Window.ThemedControlsAndPerMonitorDpi:WindowSettings.CloseStoresWhereTheWindowIsAndWhatIsChosen'
}
step "release archive" package_and_try
