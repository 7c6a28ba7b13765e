#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes src/win32/phone-contrast.ico from the PNG icons in src/win32/icons: an icon file
# whose images are those PNGs as they are (Windows Vista and later read PNG images in an
# icon). The sizes are those Windows asks for at 100 % to 200 % (title bar, taskbar,
# Explorer's views); 16, 24, 32, 48 and 64 are the Linux window's icons, the others drawn
# from data/phone-contrast.svg (rsvg-convert -w N -h N). Run it again after an icon
# changes, and commit the result.
set -euo pipefail
cd "$(dirname "$0")/.."
sizes=(16 20 24 32 40 48 64 256)
out=src/win32/phone-contrast.ico

le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $((($1 >> 16) & 65535)); }

{
  le16 0; le16 1; le16 ${#sizes[@]}          # reserved, type 1 (icon), image count
  offset=$((6 + 16 * ${#sizes[@]}))
  for size in "${sizes[@]}"; do
    png=src/win32/icons/phone-contrast-$size.png
    bytes=$(stat -c %s "$png")
    printf "\\x$(printf %02x $((size & 255)))\\x$(printf %02x $((size & 255)))"  # 256 is 0
    printf '\x00\x00'                        # no palette, reserved
    le16 1; le16 32                          # planes, bits per pixel
    le32 "$bytes"; le32 "$offset"
    offset=$((offset + bytes))
  done
  for size in "${sizes[@]}"; do cat "src/win32/icons/phone-contrast-$size.png"; done
} > "$out"
echo "wrote $out"
