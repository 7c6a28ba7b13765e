#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds phone-contrast with every test and runs them all. Installs the Debian packages it
# needs when run as root; otherwise names them and stops. Needs no display: the window
# tests run on Qt's offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/test-home.sh

# The whole run gets a home of its own; the real one must look the same afterwards.
# PC_HOME_CHECK_IGNORE: paths under it (relative, space-separated) that something
# outside the tests changes meanwhile, such as the shell history of a session still open.
if [[ -z ${PC_TEST_HOME:-} ]]; then
  real_home=$HOME
  read -r -a ignored <<<"${PC_HOME_CHECK_IGNORE:-}"
  before=$(mktemp)
  pc_tree_listing "$real_home" "${ignored[@]}" >"$before"
  status=0
  pc_in_own_home scripts/test.sh "$@" || status=$?
  # An empty ~/.ssh is systemd's (its tmpfiles make it when apt installs systemd, which
  # Chromium brings along on a bare system); anything put into it still counts.
  changed=$(pc_tree_listing "$real_home" "${ignored[@]}" | diff "$before" - | grep '^[<>]' |
              grep -vx '> d \.ssh' || true)
  rm -f "$before"
  if [[ -n $changed ]]; then
    echo "== the tests changed the home of whoever ran them ($real_home):" >&2
    sed 's/^> /now:    /; s/^< /before: /' <<<"$changed" | head -n 50 >&2
    echo "(what another program of yours wrote there meanwhile is left out by naming it in PC_HOME_CHECK_IGNORE)" >&2
    exit 1
  fi
  echo "== the real home ($real_home) is as it was before the tests"
  exit "$status"
fi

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
