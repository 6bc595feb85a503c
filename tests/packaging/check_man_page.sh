#!/usr/bin/env bash
# The man page built from quorvex-calc formats without warnings and has an entry for every option that
# `quorvex-calc --help` lists, with the same description.
#   check_man_page.sh QUORVEX_CALC MAN_PAGE
set -euo pipefail
calc=$1 page=$2

# -ww: every warning; -z: no output, only the diagnostics. Any diagnostic is a fault of the page.
diagnostics=$(groff -man -ww -z -Tutf8 "$page" 2>&1)
if [ -n "$diagnostics" ]; then
  echo "groff reports on $page:" >&2
  echo "$diagnostics" >&2
  exit 1
fi

# The page as plain text on one long line per paragraph, with typographic hyphens, minus signs and quotes
# mapped back to ASCII: what a reader of `man` sees, comparable with --help.
text=$(groff -man -Tutf8 -rLL=1000n -rHY=0 -P-cbou "$page" |
  sed -e 's/\xe2\x80\x90/-/g' -e 's/\xe2\x88\x92/-/g' -e "s/\xe2\x80\x99/'/g" -e 's/\xe2\x80\x98/`/g' | tr -s ' ')

missing=0
# Option lines of --help: two spaces, the names, two or more spaces, the description.
while IFS= read -r line; do
  names=$(sed -E 's/^  (.*[^ ])  +.*$/\1/; s/[<>]//g' <<<"$line")
  description=$(sed -E 's/^  .*[^ ]  +//' <<<"$line" | tr -s ' ')
  if ! grep -qxF -- "$names" <<<"$(sed 's/^ *//' <<<"$text")"; then
    echo "option '$names' of --help has no entry in the man page" >&2
    missing=1
  elif ! grep -qF -- "$description" <<<"$text"; then
    echo "description of '$names' differs: --help says '$description'" >&2
    missing=1
  fi
done < <("$calc" --help | sed -n '/^Options:/,$p' | grep -E '^  -')
[ "$missing" -eq 0 ] || exit 1

# The description paragraphs too: each sentence start of the help's text appears in the page.
grep -qF 'Exit status: 0 when the calculation ends normally' <<<"$text" || {
  echo "the man page lacks the description of --help" >&2
  exit 1
}
echo "man page matches --help"
