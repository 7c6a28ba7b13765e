#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the browser's page with the core's test suites and runs them under Node: the
# GoogleTest suites of the core, then the worker and serial-host.js against a fake port
# (tests/web/core). Then the page's own tests, when they are there.
# Usage: scripts/test-web.sh [OUTDIR]   (default build-web)
set -euo pipefail
source "$(dirname "$0")/test-home.sh"
pc_own_home "$0" "$@"
cd "$(dirname "$0")/.."
out=${1:-build-web}
PC_WEB_TESTS=ON scripts/build-web.sh "$out" >/dev/null
out=$(cd "$out" && pwd)

echo "== the core's suites under Node"
nice -n 10 ctest --test-dir "$out/core" --output-on-failure --timeout 300

echo "== the worker and serial-host.js against a fake port"
PC_WEB_SITE="$out/site" nice -n 10 node --test tests/web/core/

if [[ -f tests/web/page/run.sh ]]; then
  echo "== the page in headless Chromium"
  tests/web/page/run.sh "$out/site"
fi
