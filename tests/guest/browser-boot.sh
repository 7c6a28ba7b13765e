#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The browser guest's first process in its Debian root: the file systems Chromium needs,
# udevd (Chromium lists serial ports through udev), the managed policy that grants the
# page's origin every serial port, then the page's cases; the guest powers off when they
# end, whatever they found.
export PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/tmp LC_ALL=C.UTF-8
origin=http://127.0.0.1:8080
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mkdir -p /dev/pts /dev/shm
mount -t devpts devpts /dev/pts
mount -t tmpfs tmpfs /dev/shm
mount -t tmpfs tmpfs /tmp
mount -t tmpfs tmpfs /run
start=$(date +%s)
/lib/systemd/systemd-udevd --daemon
udevadm trigger --action=add
udevadm settle --timeout=60
echo "@@ note udevd up and settled in $(( $(date +%s) - start )) s"
mkdir -p /etc/chromium/policies/managed
printf '{ "SerialAllowAllPortsForUrls": ["%s"] }\n' "$origin" >/etc/chromium/policies/managed/phone-contrast.json
timeout 900 node /guest/browser-cases.mjs /srv/site "$origin"
echo "@@ end"
sync
echo o >/proc/sysrq-trigger
sleep 60
