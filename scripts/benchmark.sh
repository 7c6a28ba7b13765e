#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Measures the service mode's timing: the real window, serial driver and waits of
# phone-contrast against the virtual phone, which runs as a process of its own so that the
# benchmark's CPU time is the program's alone. Prints, for each run and then as the spread
# over the runs: the probe period, the CPU use while probing, the time from the phone's A0
# to the model in the status line against the floor of the protocol's own waits, and the time
# from a slider move to its frame at the phone. Then the same for phone-contrast-cli, as a
# script runs it: its start-up to the first probe byte, its CPU use while waiting for the
# phone's power-on, and the time from the A0 to its result on standard output against the
# floor. Last, the window's start to first paint against a bare Qt window with the same
# controls, with port detection off and on: wall and CPU time, medians over STARTS starts
# of each, and their ratios.
# See docs/performance.md.
# Usage: scripts/benchmark.sh [RUNS] [STARTS]   (default 3 and 15; the machine's load
# matters, so run more than once). Installs the Debian packages it needs when run as root.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
scripts/deps.sh "${PC_BUILD_PACKAGES[@]}" "${PC_TEST_PACKAGES[@]}"

runs=${1:-3}
starts=${2:-15}
for count in "$runs" "$starts"; do
  [[ "$count" =~ ^[1-9][0-9]*$ ]] || { echo "usage: scripts/benchmark.sh [RUNS] [STARTS]" >&2; exit 2; }
done
build=build-bench
# The phone stays off for this many probes (about 13 s), longer than the 10 s CPU window.
probes_while_off=120
boot_delay_ms=20

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
cmake --build "$build" --target phone-contrast-bench phone-contrast-cli-bench phone-contrast-cli \
                               phone-contrast-startup-bench virtual-phone >/dev/null
phone_program="$build/tools/virtual-phone/virtual-phone"
bench_program="$build/bench/phone-contrast-bench"
cli_bench_program="$build/bench/phone-contrast-cli-bench"
cli_program="$build/src/cli/phone-contrast-cli"
startup_bench_program="$build/bench/phone-contrast-startup-bench"

results="$build/benchmark-results"
rm -rf "$results"
mkdir -p "$results"
export QT_QPA_PLATFORM=offscreen
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then  # Qt wants one, private to the user
  export XDG_RUNTIME_DIR="$results/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
fi

echo "phone-contrast benchmark, $(date -u '+%Y-%m-%d %H:%M UTC'), $runs run(s)"
echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores, kernel $(uname -r)"
echo "build: RelWithDebInfo, $(c++ --version | head -1), Qt $(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || echo '?')"
failed=0
for run in $(seq 1 "$runs"); do
  echo
  echo "== run $run of $runs; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
  record="$results/phone-$run.jsonl"
  # The phone serves until its standard input closes: the coprocess's pipe keeps it open.
  coproc PHONE { exec "$phone_program" --on-after-probes "$probes_while_off" \
                   --boot-delay "$boot_delay_ms" --record "$record" 2>"$results/phone-$run.err"; }
  phone_pid=$PHONE_PID
  phone_in=${PHONE[1]}
  read -r device <&"${PHONE[0]}"
  status=0
  "$bench_program" --device "$device" --record "$record" --seed "$run" \
                   --figures "$results/figures-$run" > >(tee "$results/report-$run.txt") || status=$?
  eval "exec $phone_in>&-"
  wait "$phone_pid" || true

  # The command-line tool against a phone of its own, switched off as long.
  record="$results/phone-cli-$run.jsonl"
  coproc PHONE { exec "$phone_program" --on-after-probes "$probes_while_off" \
                   --boot-delay "$boot_delay_ms" --record "$record" 2>"$results/phone-cli-$run.err"; }
  phone_pid=$PHONE_PID
  phone_in=${PHONE[1]}
  read -r device <&"${PHONE[0]}"
  "$cli_bench_program" --cli "$cli_program" --device "$device" --record "$record" \
                       --figures "$results/figures-cli-$run" \
                       > >(tee "$results/report-cli-$run.txt") || status=$?
  eval "exec $phone_in>&-"
  wait "$phone_pid" || true
  echo "   load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
  if [[ $status -ne 0 ]]; then
    echo "run $run failed (exit $status)" >&2
    failed=1
  fi
done

echo
echo "== spread over the runs (min / median / max)"
if compgen -G "$results/figures-*" >/dev/null; then
  for name in $(cat "$results"/figures-* | cut -d' ' -f1 | sort -u); do
    grep -h "^$name " "$results"/figures-* | cut -d' ' -f2 | sort -g | awk -v name="$name" '
      { v[NR] = $1 }
      END {
        median = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%-26s %10.3f %10.3f %10.3f   (%d runs)\n", name, v[1], median, v[NR], NR
      }'
  done
fi

# The window's start, with its settings file beside the program as a user's copy has it.
# Detection off: the plain port list. Detection on (the default): the machine's ports are
# read as well; on a machine without a serial port the start shows a box, nobody answers
# it here, and that figure is missing.
for autodetect in 0 1; do
  echo
  echo "== the window's start to first paint against a bare Qt window, detection" \
       "$([[ $autodetect == 1 ]] && echo on || echo off), $starts starts each"
  echo "   load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
  printf '[Application]\r\nTop=100\r\nLeft=100\r\n[COMPort]\r\nAutodetect=%s\r\n[COM Port]\r\nCOMPortNumber=COM1\r\n' \
    "$autodetect" >"$startup_bench_program.INI"
  status=0
  "$startup_bench_program" --runs "$starts" --figures "$results/startup-figures-detect-$autodetect" \
    | tee "$results/startup-report-detect-$autodetect.txt" || status=$?
  if [[ $status -ne 0 && $autodetect == 0 ]]; then failed=1; fi
  echo "   load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
done
rm -f "$startup_bench_program.INI"
echo "records, reports and figures: $results"
exit "$failed"
