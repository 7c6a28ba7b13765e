#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages (scripts/package-deb.sh), checks them with lintian, and
# installs them with apt into a bare Debian 12 root (debootstrap --variant=minbase), so
# that what they declare is all that root has. Then runs the installed programs there:
# phone-contrast-cli against an installed virtual-phone, the manual pages, and the window
# on Qt's offscreen platform. Also validates the desktop entry, the AppStream metadata and
# the manual pages, and prints the packages' sizes.
#
# Run as root: debootstrap, chroot and mount need it. The bare root is made once and kept
# as a tarball (PC_ROOT_CACHE, default /var/cache/phone-contrast/bookworm-minbase.tar.gz);
# each run unpacks a fresh copy into build-deb/root.
set -euo pipefail
source "$(dirname "$0")/test-home.sh"
pc_own_home "$0" "$@"
cd "$(dirname "$0")/.."
if [[ $(id -u) -ne 0 ]]; then
  echo "test-package: run it as root: debootstrap, chroot and mount need it" >&2
  exit 1
fi
source scripts/packages.sh
source scripts/source-tree.sh
scripts/deps.sh "${PC_BUILD_PACKAGES[@]}" "${PC_PACKAGE_PACKAGES[@]}"

out=$PWD/build-deb
root=$out/root
mirror=${PC_DEBIAN_MIRROR:-http://deb.debian.org/debian}
security_mirror=${PC_DEBIAN_SECURITY_MIRROR:-http://deb.debian.org/debian-security}
cache=${PC_ROOT_CACHE:-/var/cache/phone-contrast/bookworm-minbase.tar.gz}
start=$SECONDS
step() { printf '== %s (at %d s)\n' "$1" $((SECONDS - start)); }
fail() { echo "test-package: $*" >&2; exit 1; }

# Whatever runs inside the root ends, and /proc and the pseudo-terminals are unmounted,
# however this script ends.
mounted_in_root() { awk -v r="$root/" 'index($2 "/", r) == 1 { print $2 }' /proc/mounts | sort -r; }
cleanup() {
  local pid mount
  for pid in /proc/[0-9]*; do
    [[ $(readlink "$pid/root" 2>/dev/null) == "$root" ]] && kill -KILL "${pid#/proc/}" 2>/dev/null
  done
  for mount in $(mounted_in_root); do
    umount "$mount" 2>/dev/null || umount -l "$mount"
  done
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

step "the Debian packages"
# Both builds below stamp the same time: the commit's, or the tree's without git.
SOURCE_DATE_EPOCH=$(pc_source_date_epoch .)
export SOURCE_DATE_EPOCH
debs_built=$(scripts/package-deb.sh "$out")
mapfile -t debs <<<"$debs_built"
packages=()
for deb in "${debs[@]}"; do [[ $deb == *-dbgsym_* ]] || packages+=("$deb"); done
[[ ${#packages[@]} -eq 2 ]] || fail "expected two packages, got: ${debs[*]}"

# A source tarball or a plain copy has no .git, and a bare machine no git: the packages
# must build there too. A git on the PATH that only notes its calls stands in for a
# missing one, so a call to it fails the run even on a machine that has git. Built in
# another folder from the same sources, they must be the same bytes.
step "the Debian packages from a copy of the tree without .git, git missing"
no_git=$out/no-git
rm -rf "$no_git"
mkdir -p "$no_git/tree" "$no_git/bin"
pc_source_files . | xargs -0 cp --parents -t "$no_git/tree"
printf '#!/bin/sh\necho "git $*" >>"%s"\nexit 127\n' "$no_git/git-calls" >"$no_git/bin/git"
chmod +x "$no_git/bin/git"
PATH=$no_git/bin:$PATH "$no_git/tree/scripts/package-deb.sh" >"$no_git/debs" ||
  fail "scripts/package-deb.sh failed in a copy of the tree without .git"
[[ ! -e $no_git/git-calls ]] ||
  fail "scripts/package-deb.sh called git in a tree without .git: $(head -n 3 "$no_git/git-calls")"
[[ $(grep -c '\.deb$' "$no_git/debs") -eq ${#debs[@]} ]] ||
  fail "the copy without .git gave other packages: $(cat "$no_git/debs")"
for deb in "${debs[@]}"; do
  again=$(grep "/${deb##*/}\$" "$no_git/debs") || fail "the copy without .git made no ${deb##*/}"
  cmp -s "$deb" "$again" ||
    fail "${deb##*/} differs when built again in another folder: not reproducible (compare $deb and $again)"
done
echo "built twice, in two folders, with and without git: the same bytes (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH)"

# What Debian policy asks of each package: its copyright file (the licence, pointing at
# /usr/share/common-licenses/GPL-3, and the libraries compiled in) and its changelog.
step "the licence and notices in the packages"
for deb in "${packages[@]}"; do
  name=$(dpkg-deb -f "$deb" Package)
  dpkg-deb --fsys-tarfile "$deb" | tar -xOf - "./usr/share/doc/$name/copyright" >"$out/$name.copyright" ||
    fail "$name has no /usr/share/doc/$name/copyright"
  cmp -s "$out/$name.copyright" debian/copyright ||
    fail "$name's copyright file is not debian/copyright"
  # The whole listing first: grep -q ending early would fail dpkg-deb's pipe.
  listing=$(dpkg-deb -c "$deb")
  grep -q " ./usr/share/doc/$name/changelog.Debian.gz$" <<<"$listing" ||
    fail "$name has no changelog.Debian.gz"
  # The manual that --help and the manual pages send the reader to.
  grep -qE " ./usr/share/doc/$name/README.md(.gz)?$" <<<"$listing" || fail "$name has no README.md"
done
cli_listing=$(dpkg-deb -c "$(printf '%s\n' "${packages[@]}" | grep /phone-contrast-cli_)")
for doc in trace.md cli-json.md; do
  grep -qE " ./usr/share/doc/phone-contrast-cli/$doc(.gz)?$" <<<"$cli_listing" ||
    fail "phone-contrast-cli has no $doc, which its --help names"
done

step "lintian"
lintian --fail-on error,warning "$out"/*.changes || fail "lintian found errors or warnings"

step "desktop entry, AppStream metadata and manual pages"
tests/packaging/check-render.sh desktop data/phone-contrast.desktop data/*.metainfo.xml
tests/packaging/check-render.sh man man/*.1

# The command-line package must not bring a window system along, nor Qt at all: it lists
# the ports from sysfs.
cli_deb=$(printf '%s\n' "${packages[@]}" | grep /phone-contrast-cli_)
cli_depends=$(dpkg-deb -f "$cli_deb" Depends)
echo "phone-contrast-cli depends on: $cli_depends"
if grep -qE 'libqt6|libicu|libx11|libxcb|libgl1|libglx|libopengl|libegl|libwayland|qt6-qpa' <<<"$cli_depends"; then
  fail "phone-contrast-cli depends on Qt, ICU or a GUI library"
fi

step "bare Debian 12 root"
cleanup
[[ -z $(mounted_in_root) ]] || fail "something is still mounted in $root"
rm -rf "$root"
if [[ ! -s $cache ]]; then
  echo "making it with debootstrap (kept in $cache)"
  rm -rf "$out/root-new"
  debootstrap --variant=minbase bookworm "$out/root-new" "$mirror" >"$out/debootstrap.log" 2>&1 ||
    { tail -n 20 "$out/debootstrap.log" >&2; fail "debootstrap failed (log: $out/debootstrap.log)"; }
  rm -f "$out/root-new"/var/cache/apt/archives/*.deb  # apt fetches anew in each copy
  mkdir -p "$(dirname "$cache")"
  tar -C "$out/root-new" -czf "$cache.part" . && mv "$cache.part" "$cache"
  rm -rf "$out/root-new"
fi
mkdir "$root"
tar -C "$root" -xzf "$cache"
cat >"$root/etc/apt/sources.list" <<SOURCES
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb $security_mirror bookworm-security main
SOURCES
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
# A pseudo-terminal instance of the root's own: the virtual phone's is /dev/pts/0.
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$root/dev/pts"
rm -f "$root/dev/ptmx"
ln -s pts/ptmx "$root/dev/ptmx"

step "apt install of the packages in the root"
mkdir "$root/tmp/debs"
cp "${packages[@]}" "$root/tmp/debs/"
in_root_debs=()
for deb in "${packages[@]}"; do in_root_debs+=("/tmp/debs/$(basename "$deb")"); done
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 "$@"; }
in_root apt-get update -qq
# man-db only for "man -w" below; everything else comes from the packages' dependencies.
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  "${in_root_debs[@]}" man-db >"$out/apt-install.log" 2>&1 ||
  { tail -n 20 "$out/apt-install.log" >&2; fail "apt could not install the packages"; }
in_root apt-get clean

step "the installed programs, run in the root"
cp tests/packaging/check-manpage.sh "$root/tmp/"
cat >"$root/tmp/checks.sh" <<'CHECKS'
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }

# Each program says its version, then its licence in one line.
for program in phone-contrast-cli virtual-phone; do
  version=$($program --version)
  [[ $version == "$program $VERSION"$'\n'"Licence GPL-3.0-or-later "* && $(wc -l <<<"$version") -eq 2 ]] ||
    fail "$program --version said '$version'"
done
for page in phone-contrast phone-contrast-cli virtual-phone; do
  where=$(man -w "$page")
  [[ $where == "/usr/share/man/man1/$page.1.gz" ]] || fail "man -w $page said '$where'"
done
/tmp/check-manpage.sh /usr/share/man/man1/phone-contrast-cli.1.gz phone-contrast-cli
/tmp/check-manpage.sh /usr/share/man/man1/virtual-phone.1.gz virtual-phone
[[ -s /usr/share/bash-completion/completions/phone-contrast-cli ]] || fail "no bash completion"
bash -c 'source /usr/share/bash-completion/completions/phone-contrast-cli && complete -p phone-contrast-cli' >/dev/null

# Linked libraries, as the loader finds them in this root.
for program in phone-contrast-cli virtual-phone phone-contrast; do
  ! ldd "/usr/bin/$program" | grep 'not found' || fail "$program misses a library"
done
! ldd /usr/bin/virtual-phone | grep -i qt || fail "virtual-phone links Qt"
! ldd /usr/bin/phone-contrast-cli | grep -iE 'qt|libicu|libX|libGL' ||
  fail "phone-contrast-cli links Qt, ICU or a GUI library"

# phone-contrast-cli info against the installed virtual phone.
coproc phone { exec virtual-phone 2>/tmp/virtual-phone.err; }
phone_pid=$phone_PID  # bash unsets phone_PID once the phone has ended
trap 'kill "$phone_pid" 2>/dev/null || true' EXIT
read -r -t 10 pty <&"${phone[0]}" || fail "virtual-phone printed no device in 10 s"
status=0
phone-contrast-cli info --port "$pty" --wait 20 >/tmp/info.out 2>/tmp/info.err || status=$?
printf '%s\n' "port      /dev/pts/0" "model     S45i" "range     0..63, white..black" \
  "contrast  42 (0x2A)" "block     2A 11 22 33 44 55 66 77 88 99" >/tmp/info.expected
if [[ $status -ne 0 ]] || ! cmp -s /tmp/info.out /tmp/info.expected; then
  cat /tmp/info.err /tmp/virtual-phone.err >&2
  diff /tmp/info.expected /tmp/info.out >&2 || true
  fail "phone-contrast-cli info --port $pty ended with $status"
fi
exec {phone[1]}>&-
echo "phone-contrast-cli info --port $pty: the expected report"

# The window: its version, then a real start on Qt's offscreen platform as an ordinary
# user (--version answers before Qt loads, so only a start shows that every library and
# the platform plugin are there): its trace's first record names it and its version, and
# once a SIGTERM has closed it the settings it writes on closing are there.
version=$(QT_QPA_PLATFORM=offscreen phone-contrast --version)
[[ $version == "phone-contrast $VERSION"$'\n'"Licence GPL-3.0-or-later "* ]] ||
  fail "phone-contrast --version said '$version'"
home=/tmp/window-home
install -d -o nobody -g nogroup "$home"
setpriv --reuid=nobody --regid=nogroup --clear-groups \
  env HOME="$home" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=offscreen \
  phone-contrast --trace "$home/window.trace" 2>"$home/window.err" &
window=$!
for _ in $(seq 150); do [[ -s $home/window.trace ]] && break; sleep 0.2; done
head -n 1 "$home/window.trace" | grep -q "\"event\":\"start\".*\"program\":\"phone-contrast\",\"version\":\"$VERSION\"" ||
  { cat "$home/window.err" >&2; fail "the window wrote no start record in 30 s"; }
sleep 1
kill -TERM "$window"
status=0
wait "$window" || status=$?
[[ $status -eq 0 ]] || { cat "$home/window.err" >&2; fail "the window ended with $status on SIGTERM"; }
grep -q '^\[Application\]' "$home/.config/phone-contrast/phone-contrast.INI" ||
  fail "the window wrote no settings when it closed"
echo "phone-contrast: started offscreen as version $VERSION, closed on SIGTERM and kept its settings"
CHECKS
# The version the packages must say: the one of project() in CMakeLists.txt.
version=$(sed -nE 's/^project\(phone-contrast VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
# In a process namespace of their own: the tool looks through /proc for programs that
# hold its port, and a program outside whose terminal is also called /dev/pts/0 (in the
# host's pseudo-terminal instance) must not count.
timeout 300 unshare --pid --fork --kill-child --mount-proc="$root/proc" \
  chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 VERSION="$version" \
  /bin/bash /tmp/checks.sh || fail "the installed programs failed in the root"

step "sizes"
printf '%-22s %12s %16s\n' package "deb (bytes)" "installed (KiB)"
for deb in "${packages[@]}"; do
  printf '%-22s %12s %16s\n' "$(dpkg-deb -f "$deb" Package)" "$(stat -c %s "$deb")" \
    "$(dpkg-deb -f "$deb" Installed-Size)"
done
echo "the root with the packages and their dependencies: $(du -sm --exclude=proc "$root" | cut -f1) MiB"
step "done"
