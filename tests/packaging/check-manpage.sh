#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a manual page leaves out a subcommand, an option or an exit code that the
# program's own --help names, so the page cannot fall behind the program unnoticed.
# Usage: check-manpage.sh PAGE PROGRAM   (PAGE may be gzipped, as a package installs it)
#
# The pages follow one layout that this reads: COMMANDS has a .SS per subcommand, each
# option is the tag of a .TP item in a section whose title holds OPTIONS, each exit code
# the tag of a .TP item in EXIT STATUS, and SYNOPSIS gives every subcommand on its own
# (lines separated by .br) with all its options but --help.
set -euo pipefail
page=$1
program=$2
failures=0

# The page's source without font changes, quotes and escaped hyphens.
source_text() {
  if [[ $page == *.gz ]]; then zcat -- "$page"; else cat -- "$page"; fi |
    sed -E 's/\\f[BIRP]//g; s/\\-/-/g; s/\\&//g; s/"//g'
}
# The lines of every section whose title matches the pattern.
section() {
  source_text | awk -v re="$1" '/^\.SH /{ t = $0; sub(/^\.SH +/, "", t); on = (t ~ re); next } on'
}
# The tags of the .TP items (the line after .TP), without their macro.
item_tags() { awk '/^\.TP/{ if ((getline line) > 0) print line }' | sed -E 's/^\.[A-Z]+ +//'; }
# SYNOPSIS as one line per command: lines joined up to the next .br, .PP or .SY.
synopsis_lines() {
  section '^SYNOPSIS$' | awk '
    /^\.(br|PP|LP|P|SY|YS|sp|ad|na|nh|hy)( |$)/ { if (cur != "") print cur; cur = ""; next }
    { sub(/^\.[A-Z]+ +/, ""); cur = cur " " $0 }
    END { if (cur != "") print cur }'
}
# A word of its own: not a prefix of a longer option (--on-after against --on-after-ms).
has_word() { grep -qE "(^|[][ ,|])$2([][ ,|=]|$)" <<<"$1"; }  # options hold only [-A-Za-z0-9]
fail() { echo "$page: $*" >&2; failures=$((failures + 1)); }

# Options of a --help text: the first column of its lines that start with a dash.
help_options() {
  sed -nE 's/^  (-[^ ]+).*/\1/p' <<<"$1" | tr ',' '\n' | grep -oE '^-{1,2}[A-Za-z0-9][-A-Za-z0-9]*' || true
}
help_subcommands() {
  awk '/^Subcommands:/{ on = 1; next } on && /^  [a-z]/{ print $1 } on && /^$/{ on = 0 }' <<<"$1"
}
help_exit_codes() {
  awk '/Exit codes:/{ on = 1 } on && /^[[:space:]]*$/{ on = 0 } on' <<<"$1" |
    grep -oE '(^|[^-.0-9A-Za-z])[0-9]{1,3}([^.0-9A-Za-z]|$)' | grep -oE '[0-9]+' || true
}

option_tags=$(section 'OPTIONS' | item_tags)
exit_tags=$(section '^EXIT STATUS$' | item_tags | awk '{ print $1 }')
commands=$(section '^COMMANDS$' | sed -nE 's/^\.SS +//p' | awk '{ print $1 }')
synopsis=$(synopsis_lines)

check_help() {  # HELP-TEXT WHERE [SUBCOMMAND]
  local help=$1 where=$2 sub=${3-} option code line
  for option in $(help_options "$help"); do
    has_word "$option_tags" "$option" || fail "$option ($where) has no item under OPTIONS"
    if [[ -n $sub && $option != -h && $option != --help ]]; then
      line=$(grep -E "^ *$(basename "$program") $sub( |$)" <<<"$synopsis" || true)
      if [[ -z $line ]]; then
        fail "SYNOPSIS has no line for $sub"
      elif ! has_word "$line" "$option"; then
        fail "$option ($where) is missing from the SYNOPSIS line of $sub"
      fi
    fi
  done
  for code in $(help_exit_codes "$help"); do
    grep -qx "$code" <<<"$exit_tags" || fail "exit code $code ($where) has no item under EXIT STATUS"
  done
}

top_help=$("$program" --help)
check_help "$top_help" "$(basename "$program") --help"
for sub in $(help_subcommands "$top_help"); do
  grep -qx "$sub" <<<"$commands" || fail "subcommand $sub has no .SS under COMMANDS"
  check_help "$("$program" "$sub" --help)" "$(basename "$program") $sub --help" "$sub"
done
[[ -n $(help_options "$top_help") ]] || fail "found no option in $program --help: its layout changed?"

if ((failures > 0)); then
  echo "$page: $failures thing(s) that --help names are missing from the page" >&2
  exit 1
fi
echo "$page: every subcommand, option and exit code of $(basename "$program") --help is there"
