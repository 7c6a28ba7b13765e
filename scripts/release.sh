#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes a release in out/release-VERSION/ (or FOLDER): the two Debian packages, the Windows
# zip, the web page's zip (scripts/release-web.sh), NEWS, and SHA256SUMS over them. The version is the one of CMakeLists.txt's
# project(); debian/changelog, the AppStream metadata, the manual pages and NEWS's top
# entry must say the same, or it stops before building anything. Every file's time comes
# from SOURCE_DATE_EPOCH (the commit's time; scripts/source-tree.sh), so two runs on the
# same commit give the same bytes (scripts/test-reproducible.sh proves it). Installs the
# Debian packages it needs when run as root; otherwise names them and stops.
# Usage: scripts/release.sh [--check | FOLDER]   (--check: only check the version's places)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
source scripts/source-tree.sh
fail() { echo "release: $*" >&2; exit 1; }

version=$(sed -nE 's/^project\(phone-contrast VERSION ([0-9]+\.[0-9]+\.[0-9]+).*/\1/p' CMakeLists.txt)
[[ -n $version ]] || fail "CMakeLists.txt's project() names no version"
# The other places that must name it, each in its own format.
changelog=$(sed -nE '1s/^phone-contrast \(([^-)]+)-[^)]+\).*/\1/p' debian/changelog)
[[ $changelog == "$version" ]] ||
  fail "debian/changelog's newest entry is ${changelog:-unreadable}, not $version-N: add an entry (dch -v $version-1)"
metainfo=$(grep -m1 -oE '<release version="[^"]+"' data/org.example.PhoneContrast.metainfo.xml | cut -d'"' -f2)
[[ $metainfo == "$version" ]] ||
  fail "the AppStream metadata's newest release is ${metainfo:-missing}, not $version"
for page in man/*.1; do
  grep -q "^\.TH .* \"phone\\\\-contrast $version\"" "$page" || fail "$page does not name version $version in .TH"
done
news=$(sed -n '1p' NEWS)
[[ $news == "phone-contrast $version ("*")" ]] ||
  fail "NEWS begins with '$news', not this version's entry 'phone-contrast $version (DATE)'"
[[ $(sed -n '3,$p' NEWS | awk '/^phone-contrast [0-9]/ { exit } /[^ =]/ { n++ } END { print n + 0 }') -gt 0 ]] ||
  fail "NEWS's entry for $version says nothing"
if [[ ${1-} == --check ]]; then
  echo "release $version: CMakeLists.txt, debian/changelog, the AppStream metadata, the manual pages and NEWS agree"
  exit 0
fi

cross_packages=(g++-mingw-w64-x86-64-posix libcli11-dev nlohmann-json3-dev strip-nondeterminism)
scripts/deps.sh "${PC_BUILD_PACKAGES[@]}" "${PC_PACKAGE_PACKAGES[@]}" "${cross_packages[@]}"
SOURCE_DATE_EPOCH=$(pc_source_date_epoch .)
export SOURCE_DATE_EPOCH
out=$(mkdir -p "${1:-out/release-$version}" && cd "${1:-out/release-$version}" && pwd)
rm -f "$out"/*
echo "== release $version into $out (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH)" >&2

# The Debian packages, without their debug symbols.
scripts/package-deb.sh build-release-deb >"$out/.debs"
grep -v -- '-dbgsym_' "$out/.debs" | xargs cp -t "$out"
rm "$out/.debs"

# The Windows zip: only the two programs are built; CPack packs them with the notices.
echo "== the Windows programs (MinGW-w64)" >&2
cross=build-release-mingw
cmake -S . -B "$cross" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DBUILD_TESTING=OFF \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build "$cross" --target phone-contrast phone-contrast-cli >"$cross/build.log" 2>&1 ||
  { tail -n 30 "$cross/build.log" >&2; fail "the Windows build failed (log: $cross/build.log)"; }
rm -rf "$cross/package"
(cd "$cross" && cpack -G ZIP -B "$PWD/package" >/dev/null)
cp "$cross"/package/phone-contrast-"$version"-windows-x64.zip "$out/"

# The web page: static files that any web server can host.
echo "== the web page (emscripten)" >&2
scripts/release-web.sh "$out" >/dev/null

cp NEWS "$out/NEWS"
(cd "$out" && LC_ALL=C sha256sum -- *.deb *.zip NEWS >SHA256SUMS)
echo "== release $version:" >&2
(cd "$out" && stat -c '%s bytes  %n' -- *)
