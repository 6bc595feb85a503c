#!/usr/bin/env bash
# A manual page built from a program's --help formats without warnings, has the sections a reader looks
# for, and says what --help says: an entry for every option with the same description, every exit status,
# every example command line as it is typed.
#   check_man_page.sh PROGRAM MAN_PAGE
set -euo pipefail
program=$1 page=$2

# -ww: every warning; -z: no output, only the diagnostics. Any diagnostic is a fault of the page.
diagnostics=$(groff -man -ww -z -Tutf8 "$page" 2>&1)
if [ -n "$diagnostics" ]; then
  echo "groff reports on $page:" >&2
  echo "$diagnostics" >&2
  exit 1
fi

# The page as plain text on one long line per paragraph, with typographic hyphens, minus signs and quotes
# mapped back to ASCII: what a reader of `man` sees, comparable with --help.
ascii() { sed -e 's/\xe2\x80\x90/-/g' -e 's/\xe2\x88\x92/-/g' -e "s/\xe2\x80\x99/'/g" -e 's/\xe2\x80\x98/`/g'; }
render() { groff -man -Tutf8 -rLL="$1" -rHY=0 -P-cbou "$page" | ascii; }
text=$(render 1000n | tr -s ' ')
# Without a display: the pages are written where there is none.
help=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --help | ascii)
failed=0

for section in NAME SYNOPSIS DESCRIPTION OPTIONS 'EXIT STATUS' ENVIRONMENT EXAMPLES 'SEE ALSO'; do
  grep -qx -- "$section" <<<"$text" || { echo "the man page has no $section section" >&2; failed=1; }
done

# Option lines of --help: two spaces, the names, two or more spaces, the description.
while IFS= read -r line; do
  names=$(sed -E 's/^  (.*[^ ])  +.*$/\1/' <<<"$line")
  description=$(sed -E 's/^  .*[^ ]  +//' <<<"$line" | tr -s ' ')
  if ! grep -qxF -- "$names" <<<"$(sed 's/^ *//' <<<"$text")"; then
    echo "option '$names' of --help has no entry in the man page" >&2
    failed=1
  elif ! grep -qF -- "$description" <<<"$text"; then
    echo "description of '$names' differs: --help says '$description'" >&2
    failed=1
  fi
done < <(sed -n '/^Options:/,/^$/p' <<<"$help" | grep -E '^  -')

# Each exit status of --help is an entry of EXIT STATUS.
statuses=$(sed -n '/^EXIT STATUS$/,/^[A-Z]/p' <<<"$text" | sed 's/^ *//')
while IFS= read -r status; do
  grep -qE "^$status( |$)" <<<"$statuses" || { echo "exit status $status has no entry in EXIT STATUS" >&2; failed=1; }
done < <(sed -n '/^Exit status:/,/^$/p' <<<"$help" | grep -oE '^  [0-9]+' | tr -d ' ')

# Each example command line of --help (indented by four spaces or more) is a line of EXAMPLES, kept as it is
# typed, on a page as wide as a terminal.
examples=$(render 80n | sed -n '/^EXAMPLES$/,/^[A-Z]/p' | sed 's/^ *//')
while IFS= read -r command; do
  grep -qxF -- "$command" <<<"$examples" || { echo "example line '$command' is not a line of EXAMPLES" >&2; failed=1; }
done < <(sed -n '/^Examples:/,$p' <<<"$help" | grep -E '^    ' | sed 's/^ *//')

[ "$failed" -eq 0 ] || exit 1
echo "man page matches --help"
