#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Measures phone-contrast.exe under Wine (bench/win32): start to first paint against a bare
# window with the same controls, and the probe period and CPU use while the start waits
# for a switched-off phone behind COM7. Builds what it needs in build-mingw (as
# scripts/test-windows.sh does; run that once first). Prints the figures and the machine's
# load. See docs/windows.md.
# Usage: scripts/benchmark-windows.sh [STARTS]   (default 10 starts of each program)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/packages.sh
scripts/deps.sh "${PC_WINDOWS_PACKAGES[@]}"

starts=${1:-10}
[[ "$starts" =~ ^[1-9][0-9]*$ ]] || { echo "usage: scripts/benchmark-windows.sh [STARTS]" >&2; exit 2; }
cross=$root/build-mingw
host_build=$root/build-posix-for-wine
[[ -f "$cross/CMakeCache.txt" ]] || { echo "no $cross: run scripts/test-windows.sh first" >&2; exit 1; }
cmake --build "$host_build" -j2 >/dev/null
cmake --build "$cross" -j2 --target phone-contrast bare-window phone-contrast-bench-win32 >/dev/null

source scripts/wine-env.sh
trap stop_wine_and_display EXIT
start_display
start_wine

echo "phone-contrast.exe under Wine, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores; $(wine --version)"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
tests/windows/with-display.sh tests/windows/with-phone-host.sh "$host_build/wine-phone-host" \
  wine "$cross/bench/win32/phone-contrast-bench-win32.exe" --runs "$starts"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
