# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for phone-contrast-cli: its commands, each command's options, and for
# --port the ports that "phone-contrast-cli ports" lists.
# Needs nothing from the bash-completion package, so it also works when sourced by hand.

# The device of each line that "ports" prints ("device: description", maybe a console
# mark after it), from the same program the user is completing.
_phone_contrast_cli_ports() {
  local program=$1 line device
  # A program that cannot be found or fails gives no ports, and no noise on the prompt.
  "$program" ports 2>/dev/null | while read -r line || [[ -n $line ]]; do
    device=${line%%[ :]*}
    [[ $device == /* || $device == COM* ]] && printf '%s\n' "$device"
  done
}

_phone_contrast_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  # "--port=/dev/tt": bash splits the = into a word of its own.
  if [[ $cur == = ]]; then
    cur=
  elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  fi

  local program=${COMP_WORDS[0]}
  [[ $program == ~/* ]] && program=$HOME/${program#~/}

  case $prev in
    -p | --port)
      local IFS=$'\n'
      # shellcheck disable=SC2207  # one device a line, no spaces in device paths
      COMPREPLY=($(compgen -W "$(_phone_contrast_cli_ports "$program")" -- "$cur"))
      return
      ;;
    --trace)
      compopt -o filenames 2>/dev/null
      local IFS=$'\n'
      # shellcheck disable=SC2207
      COMPREPLY=($(compgen -f -- "$cur"))
      return
      ;;
    -w | --wait)
      COMPREPLY=()  # a number of seconds
      return
      ;;
  esac

  local command="" i
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      ports | info | set | adjust | restore)
        command=${COMP_WORDS[i]}
        break
        ;;
    esac
  done

  local phone_options="--port -p --wait -w --json --quiet -q --verbose -v --trace --help -h"
  local options words=
  case $command in
    '') options="--help -h --version" words="ports info set adjust restore" ;;
    ports) options="--json --trace --help -h" ;;
    set) options="--save --each $phone_options" ;;
    *) options=$phone_options ;;
  esac
  if [[ $command == restore && $cur != -* ]]; then
    # shellcheck disable=SC2207
    COMPREPLY=($(compgen -f -- "$cur"))
    return
  fi
  if [[ $cur == -* ]]; then
    # shellcheck disable=SC2207
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
  else
    # shellcheck disable=SC2207
    COMPREPLY=($(compgen -W "$words" -- "$cur"))
  fi
}

complete -F _phone_contrast_cli phone-contrast-cli
