#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the browser's page: the core to WebAssembly with Debian's emscripten, and the
# whole static site in OUTDIR/site (everything under src/web/site/ beside the core's .js and .wasm).
# Usage: scripts/build-web.sh [OUTDIR]   (default build-web)
# Installs the Debian packages it needs when run as root; otherwise names them and stops.
# PC_WEB_TESTS=ON builds the core's test suites too (scripts/test-web.sh does).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
scripts/deps.sh "${PC_WEB_PACKAGES[@]}"
out=${1:-build-web}
mkdir -p "$out"
out=$(cd "$out" && pwd)
# Debian's emscripten comes with its libraries built, in a cache under /usr/share that it
# locks while it reads: a user who may not write there takes a copy of it.
system_cache=/usr/share/emscripten/cache
if [[ -z ${EM_CACHE:-} && ! -w $system_cache ]]; then
  export EM_CACHE=$out/em-cache
  [[ -e $EM_CACHE/sysroot_install.stamp ]] || cp -r "$system_cache/." "$EM_CACHE/"
fi
# Its tools are Node scripts that look for their modules here.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
jobs=${PC_JOBS:-2}
emcmake cmake -S . -B "$out/core" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DBUILD_TESTING="${PC_WEB_TESTS:-OFF}" -DPC_WERROR=ON \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node);--no-experimental-fetch" >/dev/null
nice -n 10 cmake --build "$out/core" -j "$jobs"
rm -rf "$out/site"
mkdir -p "$out/site"
cp -r src/web/site/. "$out/site/"
cp "$out/core/src/web/phone-contrast-core.js" "$out/core/src/web/phone-contrast-core.wasm" "$out/site/"
echo "$out/site"
