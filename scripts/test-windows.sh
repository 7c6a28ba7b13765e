#!/usr/bin/env bash
# Builds the Windows side (serial link, protocol, settings, and the Win32 window
# phone-contrast.exe) with MinGW-w64 and runs its tests under Wine: the Win32 driver's and
# the window's against a virtual phone behind COM7 of a Wine prefix of its own, the
# window's on an X display of its own (Xvfb). Installs the Debian packages it needs when
# run as root; otherwise names them and stops. Prints how long each step took.
set -euo pipefail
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
    -DPC_CORE_ONLY=ON -DBUILD_TESTING=ON \
    -DPC_PHONE_HOST="$host_build/wine-phone-host" >/dev/null
}
step "configure (MinGW-w64)" configure_cross
step "build (MinGW-w64)" cmake --build "$cross" -j2

# A prefix of our own, so nothing of the user's Wine setup is touched or needed; no
# Mono or Gecko download prompts; making the prefix needs no display.
export WINEPREFIX=$cross/wineprefix
# A crashing test ends at once instead of waiting in Wine's debugger.
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=,winedbg.exe=d"
# Wine names Unix files in the locale's character set: without a UTF-8 locale (a bare
# machine or container has none set) it cannot create the non-ASCII folders the tests use.
export LC_ALL=C.UTF-8
export HOME=${HOME:-$root}
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  step "wine prefix" wineboot -i
fi

# One wineserver for the whole run, so each test starts fast. It and Wine's own system
# processes (services, device manager), started here by wineboot, write to a log: had the
# first test started them, they would hold CTest's output pipe open to the end, and the
# server's messages (it dumps its objects when a pseudo-terminal it held hangs up) would
# land in the test output.
start_wine() {
  wineserver -w  # a server left from wineboot -i ends within seconds
  wineserver -p 2>"$cross/wine.log" </dev/null &
  wineboot >>"$cross/wine.log" 2>&1 </dev/null
}
display_pid=
stop_all() {
  wineserver -k 2>/dev/null || true
  [[ -n "$display_pid" ]] && kill "$display_pid" 2>/dev/null || true
}
trap stop_all EXIT
step "wine server" start_wine

# The window tests' X display; the X server picks a free number and tells it on a pipe.
# Only those tests get it (tests/windows/with-display.sh): the rest need none.
start_display() {
  local numbers
  numbers=$(mktemp)
  exec 3>"$numbers"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  display_pid=$!
  exec 3>&-
  for _ in $(seq 100); do [[ -s "$numbers" ]] && break; sleep 0.1; done
  [[ -s "$numbers" ]] || { echo "Xvfb did not start" >&2; return 1; }
  export PC_GUI_DISPLAY=":$(cat "$numbers")"
  rm -f "$numbers"
}
step "X display (Xvfb)" start_display

step "tests (Wine)" ctest --test-dir "$cross" --output-on-failure --timeout 300

# The release archive as a user gets it: built by CPack, unpacked, its programs needing no
# DLL but Windows' own, and the unpacked phone-contrast.exe started under Wine (it comes
# up, shows its title, version and themed controls, and stores its settings at close).
package_and_try() {
  rm -rf "$cross/package"
  (cd "$cross" && cpack -G ZIP -B "$cross/package" >/dev/null)
  local archive
  archive=$(ls "$cross"/package/phone-contrast-*-windows-x64.zip)
  echo "$(basename "$archive"): $(stat -c %s "$archive") bytes"
  mkdir "$cross/package/unpacked"
  (cd "$cross/package/unpacked" && cmake -E tar xf "$archive")
  local top
  top=$(ls -d "$cross"/package/unpacked/phone-contrast-*-windows-x64)
  ls -l "$top"
  [[ -f "$top/README.txt" && -f "$top/phone-contrast.exe" ]] || { echo "archive incomplete" >&2; return 1; }
  local exe dll
  for exe in "$top"/*.exe; do
    while read -r dll; do
      case "${dll,,}" in
        kernel32.dll|user32.dll|gdi32.dll|comctl32.dll|advapi32.dll|shell32.dll|winmm.dll|msvcrt.dll|ws2_32.dll) ;;
        *) echo "$(basename "$exe") needs $dll, which is not part of Windows" >&2; return 1 ;;
      esac
    done < <(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
  done
  PC_PROGRAM=$(winepath -w "$top/phone-contrast.exe") DISPLAY=$PC_GUI_DISPLAY \
    wine "$cross/tests/windows/win32_window_test.exe" \
    --gtest_filter='Window.TitleIconAndVersion:Window.ThemedControlsAndPerMonitorDpi:WindowSettings.CloseStoresWhereTheWindowIsAndWhatIsChosen'
}
step "release archive" package_and_try
