#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the page's browser tests against a built site in Debian's headless chromium.
# Usage: tests/web/page/run.sh [--screenshots DIR | --bench RUNS] SITE_DIR
#   SITE_DIR           the site scripts/build-web.sh built (build-web/site)
#   --screenshots DIR  write the pictures of each state there (docs/ for the documentation)
#   --bench RUNS       run the page's benchmark (bench.mjs) RUNS times instead of the tests
# As root it installs chromium and Node from Debian; the npm packages come from the
# committed package-lock.json (npm ci). virtual-phone is VIRTUAL_PHONE, or build/'s, or
# built into build-vphone/. Exits non-zero when a test fails.
set -euo pipefail
source "$(dirname "$0")/../../../scripts/test-home.sh"
pc_own_home "$0" "$@"
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../../.." && pwd)
shots=
bench=
while [[ $# -gt 0 ]]; do
  case $1 in
    --screenshots) shots=$(mkdir -p "$2" && cd "$2" && pwd); shift 2 ;;
    --bench) bench=$2; [[ $bench =~ ^[1-9][0-9]*$ ]] || { echo "run.sh: --bench takes a number of runs" >&2; exit 2; }; shift 2 ;;
    -h|--help) sed -n '3,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "run.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
[[ $# -eq 1 && -f $1/index.html ]] || { echo "usage: run.sh [--screenshots DIR] SITE_DIR (a folder with index.html)" >&2; exit 2; }
[[ -f $1/core-worker.js ]] || { echo "run.sh: $1 has no core-worker.js: build the site with scripts/build-web.sh" >&2; exit 2; }
site=$(cd "$1" && pwd)

source "$here/packages.sh"
"$top/scripts/deps.sh" "${PC_WEB_TEST_PACKAGES[@]}"

# virtual-phone, the phone of the other stages: VIRTUAL_PHONE, the test command's native
# build, or a build of just that program.
if [[ -z ${VIRTUAL_PHONE-} ]]; then
  VIRTUAL_PHONE=$top/build/tools/virtual-phone/virtual-phone
  if [[ ! -x $VIRTUAL_PHONE ]]; then
    source "$top/scripts/packages.sh"
    "$top/scripts/deps.sh" "${PC_BUILD_PACKAGES[@]}"
    echo "== building virtual-phone (build-vphone/)" >&2
    nice -n 10 cmake -S "$top" -B "$top/build-vphone" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    nice -n 10 cmake --build "$top/build-vphone" --target virtual-phone -j2 >/dev/null
    VIRTUAL_PHONE=$top/build-vphone/tools/virtual-phone/virtual-phone
  fi
fi
export VIRTUAL_PHONE
cd "$here"
# Only when the lock changed: a clean clone installs, later runs reuse node_modules.
if [[ ! -f node_modules/.package-lock.json || package-lock.json -nt node_modules/.package-lock.json ]]; then
  nice -n 10 npm ci --no-audit --no-fund --loglevel=error
fi
if [[ -n $bench ]]; then
  echo "== the page's benchmark against $site, $bench runs (load average: $(cut -d' ' -f1-3 /proc/loadavg))" >&2
  PAGE_SITE=$site PAGE_BENCH_RUNS=$bench nice -n 10 node bench.mjs
  echo "== load average after: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
  exit 0
fi
echo "== the page's browser tests against $site" >&2
# One file after the other (each its own run): the tests share the one virtual-phone and
# port, and Node 18 has no --test-concurrency.
status=0
for file in test/*.test.js; do
  PAGE_SITE=$site PAGE_SCREENSHOTS=$shots nice -n 10 node --test "$file" || status=1
done
exit "$status"
