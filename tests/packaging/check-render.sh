#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Validates what the packages install beside the programs, with the tools a Debian system
# reads them with. Exits 77 (skipped) when a tool is missing.
# Usage: check-render.sh man PAGE...            man renders each page without a warning,
#                                               and lexgrog finds its NAME line
#        check-render.sh desktop ENTRY METAINFO desktop-file-validate and
#                                               appstreamcli validate --no-net pass
set -euo pipefail
kind=$1
shift
need() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed" >&2; exit 77; }
  done
}
failures=0
case $kind in
  man)
    need man lexgrog
    for page in "$@"; do
      warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
      [[ -z $warnings ]] || { echo "$page: man warns: $warnings" >&2; failures=$((failures + 1)); }
      lexgrog "$page" >/dev/null || { echo "$page: lexgrog finds no NAME line" >&2; failures=$((failures + 1)); }
    done
    ;;
  desktop)
    need desktop-file-validate appstreamcli
    desktop-file-validate "$1" || failures=$((failures + 1))
    appstreamcli validate --no-net "$2" || failures=$((failures + 1))
    ;;
  *)
    echo "usage: check-render.sh man PAGE... | desktop ENTRY METAINFO" >&2
    exit 2
    ;;
esac
((failures == 0))
