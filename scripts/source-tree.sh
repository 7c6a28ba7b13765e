# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# The files of the source tree, for the scripts that copy it (package-deb.sh). Sourced.
#
# A git checkout gives the files git knows and the new ones it does not ignore, so
# uncommitted changes count and build folders stay out. A tree without .git (a source
# tarball, a plain copy) or a machine without git gives every file less what .gitignore
# ignores, read here by hand: git is in none of the package lists the scripts install,
# and such a tree has no repository to ask anyway.

# pc_source_files DIR: the tree's files, NUL-separated, relative to DIR. Says on standard
# error which of the two ways it took.
pc_source_files() {
  local top=$1
  # .git at the top itself: a copy lying inside another checkout (such as build-deb/ of
  # this one) must not be listed as that checkout's files.
  if [[ -e $top/.git ]] && command -v git >/dev/null; then
    echo "source tree: the files git lists in $top" >&2
    (cd "$top" && git ls-files -z --cached --others --exclude-standard) |
      while IFS= read -r -d '' file; do [[ -e $top/$file ]] && printf '%s\0' "$file"; done
    return
  fi
  echo "source tree: no git repository at $top, so every file less what the .gitignore files name" >&2
  # The forms a .gitignore uses: "/NAME/" or "/NAME" in its own folder only, "NAME" there
  # and anywhere beneath, both with shell wildcards. Each folder's file counts for that
  # folder (tests/web/page/.gitignore leaves out its node_modules/).
  local prune=(-name .git) pattern ignore dir
  while IFS= read -r -d '' ignore; do
    dir=${ignore%.gitignore}  # "./" or "./FOLDER/"
    while IFS= read -r pattern || [[ -n $pattern ]]; do
      [[ -z $pattern || $pattern == '#'* ]] && continue
      pattern=${pattern%/}
      if [[ $pattern == /* ]]; then
        prune+=(-o -path "$dir${pattern#/}")
      elif [[ $dir == ./ ]]; then
        prune+=(-o -name "$pattern")
      else
        prune+=(-o -path "$dir$pattern" -o -path "$dir*/$pattern")
      fi
    done <"$top/$ignore"
  done < <(cd "$top" && find . -name .gitignore -type f -print0)
  (cd "$top" && find . -mindepth 1 \( "${prune[@]}" \) -prune -o \( -type f -o -type l \) -printf '%P\0')
}

# pc_source_date_epoch DIR: the time the builds stamp into what they make (file times in
# the packages and the archive), in seconds since 1970, so that the same sources give the
# same bytes: SOURCE_DATE_EPOCH when it is set; else the time of the commit checked out;
# else, with no repository or no git, the date of the newest entry of debian/changelog,
# which every copy of the tree keeps.
pc_source_date_epoch() {
  local top=$1 line
  if [[ -n ${SOURCE_DATE_EPOCH-} ]]; then
    echo "$SOURCE_DATE_EPOCH"
  elif [[ -e $top/.git ]] && command -v git >/dev/null && git -C "$top" log -1 --format=%ct 2>/dev/null; then
    :
  else
    line=$(grep -m1 '^ -- ' "$top/debian/changelog")  # " -- NAME <MAIL>  DATE"
    date -d "${line##*>  }" +%s
  fi
}
