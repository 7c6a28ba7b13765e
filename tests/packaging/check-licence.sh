#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The licence where people and tools look for it: COPYING is the GPL 3 text,
# debian/copyright is machine-readable and names what is compiled into the programs,
# the AppStream metadata and the README say GPL-3.0-or-later, THIRD-PARTY has the
# notices of everything the Windows programs link in, and each source file names its
# licence in its first line.
# Usage: check-licence.sh SOURCE_DIR
set -euo pipefail
top=$1
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# COPYING: the text Debian ships, where this machine has it; its heading otherwise.
if [[ -f /usr/share/common-licenses/GPL-3 ]]; then
  cmp -s "$top/COPYING" /usr/share/common-licenses/GPL-3 || fail "COPYING is not the GPL 3 text"
else
  grep -q 'GNU GENERAL PUBLIC LICENSE' "$top/COPYING" && grep -q 'Version 3, 29 June 2007' "$top/COPYING" ||
    fail "COPYING is not the GPL 3 text"
fi

# debian/copyright: the machine-readable format, the tree under GPL-3.0-or-later, each
# licence it names given as a paragraph of its own, and the libraries compiled in named.
copyright=$top/debian/copyright
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "debian/copyright is not in the machine-readable format"
awk '/^Files: \*$/ { on = 1; next } /^$/ { on = 0 } on && /^License:/ { print $2 }' "$copyright" |
  grep -qx 'GPL-3.0-or-later' || fail "debian/copyright: Files: * is not GPL-3.0-or-later"
grep -q '/usr/share/common-licenses/GPL-3' "$copyright" ||
  fail "debian/copyright does not point at /usr/share/common-licenses/GPL-3"
# A paragraph that is only "License: NAME" followed by its text defines NAME.
defined=$(awk 'BEGIN { RS = "" } /^License: [^\n]+\n / && !/^(Files|Format):/ { split($0, l, "\n"); sub(/^License: /, "", l[1]); print l[1] }' "$copyright")
for name in $(grep -E '^License:' "$copyright" | sed 's/^License: //' | tr ' ' '\n' | grep -vx 'and\|or' | sort -u); do
  grep -qx "$name" <<<"$defined" || fail "debian/copyright names the licence $name but gives no text for it"
done
for component in 'CLI11' 'nlohmann/json'; do
  grep -q "$component" "$copyright" || fail "debian/copyright does not name $component"
done

grep -q '<project_license>GPL-3.0-or-later</project_license>' "$top/data/org.example.PhoneContrast.metainfo.xml" ||
  fail "the AppStream metadata's project_license is not GPL-3.0-or-later"
awk '/^## /{ on = ($0 ~ /^## Licen[cs]e/) } on' "$top/README.md" | grep -q 'GPL-3.0-or-later' ||
  fail "the README has no licence section naming GPL-3.0-or-later"

# THIRD-PARTY: each part the Windows programs link statically, and each the web page's core
# is compiled with, with its licence.
for part in 'CLI11' 'BSD-3-Clause' 'nlohmann/json' 'MIT' 'MinGW-w64' 'ZPL-2.1' 'winpthreads' \
            'libstdc++' 'libgcc' 'GCC RUNTIME LIBRARY EXCEPTION' 'emscripten' 'musl' \
            'LLVM-exception'; do
  grep -qF "$part" "$top/THIRD-PARTY" || fail "THIRD-PARTY does not name $part"
done

# Each source file names its licence in its first line, after the #! line of a script.
source "$top/scripts/source-tree.sh"
sources=()
while IFS= read -r -d '' file; do
  case "${file##*/}" in
    *.cpp | *.h | *.in | CMakeLists.txt | *.cmake | *.sh | *.bash | *.1) ;;
    *.js | *.mjs | *.cjs | *.css | *.html) ;;  # the web page and its tests
    run | rules) [[ $file == .ci/run || $file == debian/rules ]] || continue ;;
    *) continue ;;
  esac
  sources+=("$file")
done < <(pc_source_files "$top" 2>/dev/null)
while IFS= read -r file; do
  fail "$file does not begin with SPDX-License-Identifier: GPL-3.0-or-later"
done < <(cd "$top" && awk 'FNR == 1 && (/^#!/ || /^<!DOCTYPE/) { next }
  { if ($0 !~ /SPDX-License-Identifier: GPL-3\.0-or-later( \*\/| -->)?$/) print FILENAME; nextfile }' "${sources[@]}")

[[ $failures -eq 0 ]] || exit 1
echo "licence: COPYING, debian/copyright, the AppStream metadata, the README, THIRD-PARTY and the source files' first lines"
