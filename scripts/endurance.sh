#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Endurance of the window's service mode against virtual phones (not part of the tests):
# start/cancel cycles against a phone that stays switched off, then service mode with the
# slider moved every 50 ms and a save every minute. Prints resident memory and open
# descriptors first and last, the CPU use while idle in service mode, and frames lost or
# interleaved (every frame of the window's wire trace against what the phone got).
# Usage: scripts/endurance.sh [SERVICE_SECONDS [CYCLES]]
#   defaults 3600 and 1000: the whole hour; e.g. scripts/endurance.sh 300 200 for a
#   short run. Exits 1 when a frame was lost or interleaved, a descriptor leaked, a box
#   came or the phone's block writes do not match the saves.
# Installs the Debian packages it needs when run as root. See docs/reliability.md.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
scripts/deps.sh "${PC_BUILD_PACKAGES[@]}" "${PC_TEST_PACKAGES[@]}"

service_seconds=${1:-3600}
cycles=${2:-1000}
idle_seconds=${IDLE_SECONDS:-30}
for n in "$service_seconds" "$cycles" "$idle_seconds"; do
  [[ "$n" =~ ^[1-9][0-9]*$ ]] || { echo "usage: scripts/endurance.sh [SERVICE_SECONDS [CYCLES]]" >&2; exit 2; }
done
build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
cmake --build "$build" --target phone-contrast-endurance virtual-phone >/dev/null

results="$build/endurance-results"
rm -rf "$results"
mkdir -p "$results"
export QT_QPA_PLATFORM=offscreen
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then  # Qt wants one, private to the user
  export XDG_RUNTIME_DIR="$results/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
fi

echo "phone-contrast endurance, $(date -u '+%Y-%m-%d %H:%M UTC'): $cycles start/cancel cycles," \
     "${idle_seconds} s idle and ${service_seconds} s of moves and saves in service mode"
echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores," \
     "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/phone-contrast-endurance" --phone-program "$build/tools/virtual-phone/virtual-phone" \
  --cycles "$cycles" --service-seconds "$service_seconds" --idle-seconds "$idle_seconds" \
  --work-dir "$results" | tee "$results/report.txt"
