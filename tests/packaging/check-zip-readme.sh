#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when the Windows archive's README.txt, the manual that travels with the programs,
# leaves out a subcommand or an exit code that phone-contrast-cli --help names.
# Usage: check-zip-readme.sh README_TXT PHONE_CONTRAST_CLI
set -euo pipefail
readme=$1
cli=$2
failures=0
fail() { echo "$readme: $*" >&2; failures=$((failures + 1)); }
text=$(tr -d '\r' <"$readme")
help=$("$cli" --help)

# The subcommands: the lines of --help's Subcommands section.
while read -r command _; do
  grep -qE "^  phone-contrast-cli $command( |$)" <<<"$text" || fail "no example of '$command'"
done < <(sed -n '/^Subcommands:/,/^$/p' <<<"$help" | sed -nE 's/^  ([a-z]+) .*/\1/p')

# The exit codes: the numbers at the start of --help's exit code lines, and the signals'
# codes named after 130.
exit_codes=$(sed -n '/^Exit codes:/,/^$/p' <<<"$help" | grep -oE '(^  [0-9]+|\b1[234][0-9]\b)' | tr -d ' ' | sort -u)
section=$(sed -n '/^Exit codes$/,/^Kept display blocks$/p' <<<"$text")
[[ -n $section ]] || fail "no 'Exit codes' section"
for code in $exit_codes; do
  grep -qE "^  $code |\b$code\b" <<<"$section" || fail "exit code $code is missing"
done
for title in "The command-line tool" "Kept display blocks" "Traces"; do
  grep -qx "$title" <<<"$text" || fail "no '$title' section"
done
((failures == 0)) || exit 1
echo "$readme: every subcommand and exit code of phone-contrast-cli --help"
