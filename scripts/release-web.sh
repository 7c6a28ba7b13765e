#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes phone-contrast-web-VERSION.zip in out/ (or FOLDER): the browser's page as static
# files any web server can host, in one folder phone-contrast-web-VERSION/, with the
# licence and the notices. Built from scripts/build-web.sh's site; every file's time is
# SOURCE_DATE_EPOCH (the commit's time) and the entries are sorted, so two runs on the same
# commit give the same bytes. Installs what it needs when run as root.
# Usage: scripts/release-web.sh [FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/source-tree.sh
version=$(sed -nE 's/^project\(phone-contrast VERSION ([0-9]+\.[0-9]+\.[0-9]+).*/\1/p' CMakeLists.txt)
[[ -n $version ]] || { echo "release-web: CMakeLists.txt's project() names no version" >&2; exit 1; }
scripts/deps.sh zip strip-nondeterminism
SOURCE_DATE_EPOCH=$(pc_source_date_epoch .)
export SOURCE_DATE_EPOCH
out=$(mkdir -p "${1:-out}" && cd "${1:-out}" && pwd)

site=$(scripts/build-web.sh build-release-web | tail -n 1)
name=phone-contrast-web-$version
stage=build-release-web/zip
rm -rf "$stage"
mkdir -p "$stage/$name"
cp -r "$site/." "$stage/$name/"
cp COPYING "$stage/$name/COPYING.txt"
cp THIRD-PARTY "$stage/$name/THIRD-PARTY.txt"
cat >"$stage/$name/README.txt" <<TEXT
Phone Contrast $version in the browser

Sets the display contrast of old mobile phones over a serial data cable, from a web page.
It needs a Chromium-based browser with Web Serial (Chrome, Edge, Opera) on a desktop
computer, and a secure context: a page on https:// or on http://localhost.

Host these files as they are on any web server (with .wasm sent as application/wasm), or
try them on this computer:

    python3 -m http.server 8080 --bind 127.0.0.1
    then open http://localhost:8080/

Phone Contrast is free software under the GNU General Public License, version 3 or later
(COPYING.txt); the notices of others' code are in THIRD-PARTY.txt.
TEXT
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
rm -f "$out/$name.zip"
(cd "$stage" && find "$name" -print | LC_ALL=C sort | zip -X -q -@ "$out/$name.zip")
strip-nondeterminism --type zip --timestamp "$SOURCE_DATE_EPOCH" "$out/$name.zip" >/dev/null
echo "$out/$name.zip"
