#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets (fuzz/) with clang in build-fuzz and runs each for a while,
# on a corpus kept in the build folder and seeded from fuzz/seeds. A finding is left in
# build-fuzz/findings/ and ends the script with a failure. The test command runs it for a
# short while (scripts/test.sh); longer runs find more.
# Usage: scripts/fuzz.sh [SECONDS_EACH [TARGET...]]   (default: 60 s, every target)
set -euo pipefail
source "$(dirname "$0")/test-home.sh"
pc_own_home "$0" "$@"
cd "$(dirname "$0")/.."
source scripts/packages.sh
scripts/deps.sh "${PC_BUILD_PACKAGES[@]}" "${PC_FUZZ_PACKAGES[@]}"

seconds=${1:-60}
shift || true
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(session_fuzz model_reply_fuzz block_reply_fuzz
                                        settings_file_fuzz port_text_fuzz port_selection_fuzz)
build=build-fuzz

cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" --target "${targets[@]}"

mkdir -p "$build/findings"
failed=0
printf '%-22s %8s %12s %10s %9s\n' target seconds executions corpus findings
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus" "fuzz/seeds/$target"
  log="$build/$target.log"
  status=0
  "$build/$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$target-" \
    "$corpus" "fuzz/seeds/$target" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  files=$(find "$corpus" -type f | wc -l)
  findings=$(find "$build/findings" -name "$target-*" -type f | wc -l)
  printf '%-22s %8s %12s %10s %9s\n' "$target" "$seconds" "${runs:-?}" "$files" "$findings"
  if [[ $status -ne 0 ]]; then
    failed=1
    echo "  $target stopped with a finding; the end of $log:" >&2
    tail -n 30 "$log" >&2
  fi
done
exit $failed
