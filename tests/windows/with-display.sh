#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a windowed test on the X display that the test command started for the window
# tests (PC_GUI_DISPLAY); the other tests run without one.
# Usage: with-display.sh COMMAND [ARGS...]
set -uo pipefail
if [[ -z "${PC_GUI_DISPLAY:-}" ]]; then
  echo "with-display: no display for the window tests (PC_GUI_DISPLAY is unset)" >&2
  exit 1
fi
export DISPLAY=$PC_GUI_DISPLAY
exec "$@"
