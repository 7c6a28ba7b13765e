# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian packages the page's browser tests need (sourced by run.sh and scripts/run-web.sh):
# Debian's chromium (playwright-core drives it; no browser is downloaded), Node, and a font
# with the metrics the page was laid out for. Debian's npm only where no npm came with
# Node (some Node packages bring their own and conflict with Debian's).
# shellcheck shell=bash
PC_WEB_TEST_PACKAGES=(chromium nodejs fonts-liberation2)
command -v npm >/dev/null || PC_WEB_TEST_PACKAGES+=(npm)
