#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages phone-contrast (the window) and phone-contrast-cli (the
# command-line tool and virtual-phone) with dpkg-buildpackage, from a copy of this tree,
# and prints the paths of the .deb files, one a line. Installs the Debian packages it
# needs when run as root; otherwise names them and stops.
# Usage: scripts/package-deb.sh [FOLDER]   (default: build-deb; the build's log is
#                                          FOLDER/build.log)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
source scripts/source-tree.sh
scripts/deps.sh "${PC_BUILD_PACKAGES[@]}" "${PC_PACKAGE_PACKAGES[@]}"

out=$(mkdir -p "${1:-build-deb}" && cd "${1:-build-deb}" && pwd)
source_dir=$out/phone-contrast
rm -rf "$source_dir"
rm -f "$out"/*.deb "$out"/*.changes "$out"/*.buildinfo
mkdir "$source_dir"

# The sources alone, uncommitted changes included; build folders and other ignored files
# stay out (scripts/source-tree.sh, with or without git).
pc_source_files . | xargs -0 cp --parents -t "$source_dir"

# Each file's time in the packages, and Debian's build tools' other stamps (scripts/source-tree.sh).
SOURCE_DATE_EPOCH=$(pc_source_date_epoch .)
export SOURCE_DATE_EPOCH
echo "== building the Debian packages (log: $out/build.log; SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH)" >&2
if ! (cd "$source_dir" &&
      DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS-}" \
        dpkg-buildpackage -b -us -uc) >"$out/build.log" 2>&1; then
  tail -n 40 "$out/build.log" >&2
  echo "package-deb: dpkg-buildpackage failed; the whole log is $out/build.log" >&2
  exit 1
fi
ls "$out"/*.deb
