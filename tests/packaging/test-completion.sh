#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sources the bash completion of phone-contrast-cli and checks what it offers for a table
# of command lines. --port is completed from a stand-in program's "ports" output, so the
# table knows the ports; the stand-in can also print a last line without its newline,
# print garbage, or be gone.
# Usage: test-completion.sh COMPLETION-FILE
set -uo pipefail
completion=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=/dev/null
source "$completion"

mkdir "$work/bin" "$work/files"
cat >"$work/bin/phone-contrast-cli" <<'STANDIN'
#!/bin/sh
[ "$1" = ports ] || exit 2
case $PORTS_SAYS in
  ports) printf '/dev/ttyS0: ttyS0  (system console)\n/dev/ttyUSB0: FT232R USB UART\n/dev/ttyACM1: Modem\n' ;;
  no-newline) printf '/dev/ttyUSB0: FT232R USB UART\n/dev/ttyUSB1: CP2102' ;;
  garbage) printf 'no ports found\n\001\002 ttyS?: x\n' ;;
  nothing) echo "no serial port found" >&2 ;;
esac
STANDIN
chmod +x "$work/bin/phone-contrast-cli"
touch "$work/files/run.jsonl" "$work/files/old.jsonl"

failures=0
# PORTS_SAYS | command line, the cursor at its end | what is offered, sorted
while IFS='|' read -r ports_says line expected; do
  [[ -z $line ]] && continue
  export PORTS_SAYS=$ports_says
  # The words as bash splits them: an = stands alone.
  read -r -a COMP_WORDS <<<"${line//=/ = }"
  [[ $line == *' ' ]] && COMP_WORDS+=("")
  COMP_WORDS[0]=$work/bin/phone-contrast-cli
  [[ $ports_says == gone ]] && COMP_WORDS[0]=$work/missing/phone-contrast-cli
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  errors=$(cd "$work/files" && _phone_contrast_cli 2>&1 >/dev/null; printf '%s\n' "${COMPREPLY[@]}" >"$work/reply")
  got=$(sort "$work/reply" | tr '\n' ' ' | sed 's/ *$//')
  if [[ $got != "$expected" || -n $errors ]]; then
    echo "FAIL: '$line' (ports: $ports_says): offered \"$got\", expected \"$expected\"${errors:+, printed \"$errors\"}" >&2
    failures=$((failures + 1))
  fi
done <<'TABLE'
ports|phone-contrast-cli |adjust info ports restore set
ports|phone-contrast-cli restore r|run.jsonl
ports|phone-contrast-cli restore --|--help --json --port --quiet --trace --verbose --wait
ports|phone-contrast-cli i|info
ports|phone-contrast-cli --|--help --version
ports|phone-contrast-cli ports --|--help --json --trace
ports|phone-contrast-cli ports --json -|--help --json --trace -h
ports|phone-contrast-cli set --s|--save
ports|phone-contrast-cli info --|--help --json --port --quiet --trace --verbose --wait
ports|phone-contrast-cli adjust --|--help --json --port --quiet --trace --verbose --wait
ports|phone-contrast-cli set |
ports|phone-contrast-cli info --wait |
ports|phone-contrast-cli info --port |/dev/ttyACM1 /dev/ttyS0 /dev/ttyUSB0
ports|phone-contrast-cli info --port /dev/ttyU|/dev/ttyUSB0
ports|phone-contrast-cli set 42 --save -p /dev/ttyA|/dev/ttyACM1
ports|phone-contrast-cli adjust --port=|/dev/ttyACM1 /dev/ttyS0 /dev/ttyUSB0
ports|phone-contrast-cli adjust --port=/dev/ttyS|/dev/ttyS0
ports|phone-contrast-cli info --trace r|run.jsonl
ports|phone-contrast-cli ports --trace |old.jsonl run.jsonl
no-newline|phone-contrast-cli info --port |/dev/ttyUSB0 /dev/ttyUSB1
garbage|phone-contrast-cli info --port |
nothing|phone-contrast-cli info --port |
gone|phone-contrast-cli info --port |
gone|phone-contrast-cli info --p|--port
TABLE

if ((failures > 0)); then
  echo "$failures completion case(s) failed" >&2
  exit 1
fi
echo "every completion case passed"
