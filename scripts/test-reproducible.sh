#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the release twice (scripts/release.sh) and compares the bytes: first in this tree,
# then from a plain copy of it without .git in another folder, with the same
# SOURCE_DATE_EPOCH, so that neither the build folders' paths nor git can change what
# comes out. Not part of the test command, which builds the .debs twice
# (scripts/test-package.sh) and packs the zip twice (scripts/test-windows.sh): this one
# also compiles the Windows programs twice. Installs what it needs when run as root.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/source-tree.sh
start=$SECONDS
work=$PWD/build-reproducible
rm -rf "$work"
mkdir -p "$work/copy"
SOURCE_DATE_EPOCH=$(pc_source_date_epoch .)
export SOURCE_DATE_EPOCH

echo "== the release, made in this tree (at $((SECONDS - start)) s)"
scripts/release.sh "$work/first"
echo "== the release again, from a copy without .git in $work/copy (at $((SECONDS - start)) s)"
pc_source_files . | xargs -0 cp --parents -t "$work/copy"
"$work/copy/scripts/release.sh" "$work/second"

echo "== compared (at $((SECONDS - start)) s)"
if ! cmp -s "$work/first/SHA256SUMS" "$work/second/SHA256SUMS"; then
  diff "$work/first/SHA256SUMS" "$work/second/SHA256SUMS" >&2 || true
  echo "test-reproducible: the two releases differ (in $work/first and $work/second;" \
       "diffoscope shows where)" >&2
  exit 1
fi
cat "$work/first/SHA256SUMS"
echo "test-reproducible: both releases are the same bytes (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH," \
     "$((SECONDS - start)) s)"
