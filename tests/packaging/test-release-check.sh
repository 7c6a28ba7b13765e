#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/release.sh --check against a copy of the places that name the version, each
# changed in turn: a release whose version one of them does not follow, or whose NEWS has
# no entry for it, must stop before anything is built.
# Usage: test-release-check.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fixture() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree"
  (cd "$source_dir" && cp --parents -t "$work/tree" CMakeLists.txt NEWS debian/changelog \
     data/org.example.PhoneContrast.metainfo.xml man/*.1 scripts/release.sh scripts/packages.sh \
     scripts/source-tree.sh)
}

# What to change (a sed script on a file, or nothing), and what --check must say: "ok", or
# a word its failure names.
while IFS='|' read -r name file script expected; do
  fixture
  [[ -n $file ]] && sed -i -E "$script" "$work/tree/$file"
  status=0
  said=$("$work/tree/scripts/release.sh" --check 2>&1) || status=$?
  if [[ $expected == ok ]]; then
    [[ $status -eq 0 ]] || { echo "FAIL: $name: --check failed: $said" >&2; failures=$((failures + 1)); }
  elif [[ $status -eq 0 || $said != *"$expected"* ]]; then
    echo "FAIL: $name: --check ended with $status and said '$said', expected a failure naming '$expected'" >&2
    failures=$((failures + 1))
  fi
done <<'TABLE'
the tree as it is|||ok
a new version in CMakeLists.txt alone|CMakeLists.txt|s/^(project\(phone-contrast VERSION )[0-9.]+/\19.9.9/|debian/changelog
the changelog behind|debian/changelog|1s/\(([0-9.]+)-/(0.0.1-/|debian/changelog
the metainfo's newest release behind|data/org.example.PhoneContrast.metainfo.xml|0,/<release version="[^"]+"/s//<release version="0.0.1"/|AppStream
a manual page behind|man/virtual-phone.1|/^\.TH/s/phone\\-contrast [0-9.]+/phone\\-contrast 0.0.1/|man/virtual-phone.1
NEWS without this version's entry on top|NEWS|1s/.*/phone-contrast 0.0.1 (2026-01-01)/|NEWS
NEWS's entry empty|NEWS|3,$d|says nothing
TABLE
[[ $failures -eq 0 ]] || exit 1
echo "release.sh --check: the tree passes, and each place that falls behind stops it"
