#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds phone-contrast with every test and runs them all. Installs the Debian packages it
# needs when run as root; otherwise names them and stops. Needs no display: the window
# tests run on Qt's offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
scripts/deps.sh "${PC_BUILD_PACKAGES[@]}" "${PC_TEST_PACKAGES[@]}"

echo "== native build and tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DPC_WERROR=ON >/dev/null
cmake --build build
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure --timeout 300

# The README's run command itself, to the window's first paint and a clean close.
PC_RUN_CHECK=1 scripts/run.sh

# The browser's page: the core in WebAssembly under Node, and the page in headless Chromium.
scripts/test-web.sh

# The command-line tool in a QEMU guest on Debian's kernel: an emulated FTDI adapter and
# 16550 UART through their real drivers, the adapter plugged and pulled.
scripts/test-linux-guest.sh build

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
scripts/test-sanitizers.sh

# Every fuzz target for a short while, the session's invariants first.
echo "== fuzzing (30 s each)"
scripts/fuzz.sh 30

# The Windows core cross-built with MinGW-w64, its tests under Wine.
scripts/test-windows.sh

# The Debian packages, installed with apt into a bare Debian 12 root and run there.
scripts/test-package.sh
