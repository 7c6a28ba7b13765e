#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds phone-contrast and starts it. Installs the Debian packages it needs when run as
# root; otherwise names them and stops.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
scripts/deps.sh "${PC_BUILD_PACKAGES[@]}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build build --target phone-contrast
exec build/src/phone-contrast "$@"
