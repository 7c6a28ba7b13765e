#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the browser's page (scripts/build-web.sh; ninja rebuilds only what changed) and
# serves it on http://localhost:PORT. Web Serial needs a secure context, and localhost
# is one, so a Chromium-based browser on this machine can reach its serial ports there.
# Usage: scripts/run-web.sh [--no-build] [PORT]   (PORT default 8080, or $PORT)
#        OUTDIR=DIR scripts/run-web.sh           (the build folder, default build-web)
# Ctrl-C stops the server.
set -euo pipefail
cd "$(dirname "$0")/.."
build=1
if [[ ${1-} == --no-build ]]; then build=0; shift; fi
port=${1:-${PORT:-8080}}
[[ $port =~ ^[0-9]+$ && $port -ge 1 && $port -le 65535 ]] || { echo "run-web: not a port number: $port" >&2; exit 2; }
out=${OUTDIR:-build-web}
if [[ $build -eq 1 ]]; then
  scripts/build-web.sh "$out" >/dev/null
fi
site=$out/site
[[ -f $site/index.html && -f $site/phone-contrast-core.wasm ]] ||
  { echo "run-web: no built site in $site: run without --no-build" >&2; exit 1; }
scripts/deps.sh python3
# Python's server sends .wasm as application/wasm, which the browser needs to compile it
# while it loads; it listens on the loopback only.
echo "Phone Contrast: http://localhost:$port/  (open it in Chrome, Edge or Opera; Ctrl-C stops)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site"
