#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The root file system of the browser guest (scripts/test-linux-guest.sh): a bare Debian 12
# (the minbase tarball the CI and package stages keep) with Debian's chromium, udev, Node
# and a font, as an ext4 image made with mke2fs -d (no loop mount). Made once and kept,
# named by what goes into it; QEMU opens it as a snapshot, so a run never changes it.
# Prints the image's path. Making it needs root (debootstrap, chroot); using it does not.
# Usage: scripts/guest-browser-root.sh [CACHE_DIR]  (default PC_GUEST_ROOT_CACHE, else
#        /var/cache/phone-contrast)
set -euo pipefail
cd "$(dirname "$0")/.."
cache=${1:-${PC_GUEST_ROOT_CACHE:-/var/cache/phone-contrast}}
bare=${PC_ROOT_CACHE:-/var/cache/phone-contrast/bookworm-minbase.tar.gz}
mirror=${PC_DEBIAN_MIRROR:-http://deb.debian.org/debian}
packages=(chromium udev nodejs fonts-liberation2)
# The image changes with this script (the packages, how it is made) and nothing else.
key=$(sha256sum "$0" | cut -c1-12)
image=$cache/bookworm-browser-guest-$key.ext4
if [[ -s $image ]]; then echo "$image"; exit 0; fi
if [[ $(id -u) -ne 0 ]]; then
  echo "guest-browser-root: $image is missing; making it needs root (debootstrap, chroot): run this once as root" >&2
  exit 1
fi
source scripts/packages.sh
scripts/deps.sh debootstrap e2fsprogs >&2
mkdir -p "$cache"
work=$cache/browser-guest-new
rm -rf "$work"
mkdir -p "$work/root"
trap 'rm -rf "$work"' EXIT
if [[ ! -s $bare ]]; then
  echo "guest-browser-root: the bare Debian 12 root: made with debootstrap, kept in $bare" >&2
  debootstrap --variant=minbase bookworm "$work/bare" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -n 20 "$work/debootstrap.log" >&2; echo "debootstrap failed" >&2; exit 1; }
  rm -f "$work/bare"/var/cache/apt/archives/*.deb
  mkdir -p "$(dirname "$bare")"
  tar -C "$work/bare" -czf "$bare.part" . && mv "$bare.part" "$bare"
  rm -rf "$work/bare"
fi
root=$work/root
tar -C "$root" -xzf "$bare"
# apt reaches the registry as this machine's apt does: its sources and fetch settings.
rm -f "$root"/etc/apt/sources.list "$root"/etc/apt/sources.list.d/*
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [[ -f $file ]] && cp "$file" "$root$file"
done
for file in /etc/apt/apt.conf.d/*; do
  grep -q '^Acquire::' "$file" 2>/dev/null && cp "$file" "$root/etc/apt/apt.conf.d/"
done
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
echo "guest-browser-root: installing ${packages[*]} into a copy of $bare" >&2
start=$SECONDS
unshare --mount --fork --propagation private bash -s -- "$root" "${packages[@]}" <<'RUN' >"$work/apt.log" 2>&1 ||
set -euo pipefail
root=$1
shift
mount -t proc proc "$root/proc"
chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 \
  sh -c 'apt-get update -qq && apt-get install -y -qq --no-install-recommends "$@"' install "$@"
RUN
  { tail -n 30 "$work/apt.log" >&2; echo "guest-browser-root: apt-get failed" >&2; exit 1; }
echo "guest-browser-root: installed in $((SECONDS - start)) s: $(chroot "$root" dpkg-query -W -f='${Package}=${Version} ' chromium udev nodejs)" >&2
# What a run does not need, and what would make two images differ for nothing.
rm -rf "$root"/var/cache/apt/*.bin "$root"/var/cache/apt/archives/*.deb "$root"/var/lib/apt/lists/* \
       "$root"/var/log/* "$root"/etc/resolv.conf
printf '127.0.0.1 localhost\n' >"$root/etc/hosts"
size=$(( $(du -sm "$root" | cut -f1) * 13 / 10 + 256 ))
mke2fs -q -t ext4 -L guest-root -E root_owner=0:0 -d "$root" "$image.part" "${size}M" >&2
mv "$image.part" "$image"
# An image an older version of this script made is never used again.
find "$cache" -maxdepth 1 -name 'bookworm-browser-guest-*.ext4' ! -path "$image" -delete
echo "guest-browser-root: $image (${size} MB, in $((SECONDS - start)) s)" >&2
echo "$image"
