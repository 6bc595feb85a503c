#!/usr/bin/env bash
# The README's sweep: a rooms file whose rows vary t-esterna, run by quorvex-calc --rooms with the other
# fields as options, gives an --out CSV with one row per temperature in input order, holding every column
# that the plot script docs/sweep.gp draws from.
#   check_sweep.sh QUORVEX_CALC SWEEP_GP
set -euo pipefail
calc=$1 script=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

{
  echo nome,t-esterna
  for t in -4 2 8 14 20 26; do echo "t$t,$t"; done
} >"$work/rooms-sweep.csv"
"$calc" --rooms "$work/rooms-sweep.csv" --occupanti 2 --ur-esterna 60 --u-medio 0.5 --sup-disp 100 \
  --rad-sol 300 --altre-fonti 0 --out "$work/sweep.csv" >/dev/null

header=$(head -n 1 "$work/sweep.csv")
column() { # the values of the named column, one a line
  awk -F, -v name="$1" 'NR == 1 { for (i = 1; i <= NF; ++i) if ($i == name) c = i; next } { print $c }' "$work/sweep.csv"
}
failed=0
names=$(grep -o 'using "[^"]*":"[^"]*"' "$script" | grep -o '"[^"]*"' | tr -d '"' | sort -u)
[ -n "$names" ] || { echo "no columns named in $script" >&2; exit 1; }
for name in $names; do
  tr ',' '\n' <<<"$header" | grep -qx -- "$name" ||
    { echo "$script plots column $name, which the --out CSV does not have" >&2; failed=1; }
done
[ "$failed" -eq 0 ] || exit 1

temperatures=$(column taex_C | tr '\n' ' ' | sed 's/ $//')
[ "$temperatures" = "-4 2 8 14 20 26" ] || { echo "temperatures in the CSV: '$temperatures'" >&2; exit 1; }
# At 26 °C the room needs cooling, at -4 °C heating only: the columns are not swapped or empty.
value() { paste -d, <(column taex_C) <(column "$2") | awk -F, -v t="$1" '$1 == t { print $2 }'; }
awk -v bc="$(value -4 EP_BC_W)" -v bf="$(value -4 EP_BF_W)" 'BEGIN { exit !(bc > 0 && bf == 0) }' ||
  { echo "at -4 °C expected heating only" >&2; exit 1; }
awk -v bf="$(value 26 EP_BF_W)" 'BEGIN { exit !(bf > 0) }' || { echo "at 26 °C expected cooling" >&2; exit 1; }
echo "the sweep's CSV holds what the plot draws"
