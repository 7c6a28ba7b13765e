#!/usr/bin/env bash
# Builds the Windows core (serial link, protocol, settings) with MinGW-w64 and runs its
# tests under Wine, the Win32 driver's against a virtual phone behind COM7 of a Wine
# prefix of its own. Installs the Debian packages it needs when run as root; otherwise
# names them and stops. Needs no display. Prints how long each step took.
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
step "build (MinGW-w64)" cmake --build "$cross"

# A prefix of our own, so nothing of the user's Wine setup is touched or needed; no
# Mono or Gecko download prompts; console programs only, so no display.
export WINEPREFIX=$cross/wineprefix
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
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
trap 'wineserver -k 2>/dev/null || true' EXIT
step "wine server" start_wine

step "tests (Wine)" ctest --test-dir "$cross" --output-on-failure --timeout 300
