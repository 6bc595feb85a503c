#!/usr/bin/env bash
# The README's sweep: tools/sweep.sh runs quorvex-calc over outdoor temperatures, keeps one results file
# each, and plot_sweep prints the table and draws the PNG; a results file without the values is an error.
#   check_sweep.sh SWEEP_SH QUORVEX_CALC PLOT_SWEEP
set -euo pipefail
sweep=$1 calc=$2 plot=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

QUORVEX_CALC=$calc PLOT_SWEEP=$plot "$sweep" -o "$work/sweep.png" -d "$work/results" -4 26 6 >"$work/table.csv"

# One results file per temperature; the table sorted by temperature, numerically (-4 before 2).
expected_files="t-4.json t14.json t2.json t20.json t26.json t8.json"
files=$(cd "$work/results" && ls | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
[ "$files" = "$expected_files" ] || { echo "results files: '$files', expected '$expected_files'" >&2; exit 1; }
temperatures=$(tail -n +2 "$work/table.csv" | cut -d, -f1 | tr '\n' ' ' | sed 's/ $//')
[ "$(head -n 1 "$work/table.csv")" = "taex_C,EP_BC_W,EP_BF_W" ] || { echo "table header wrong" >&2; exit 1; }
[ "$temperatures" = "-4 2 8 14 20 26" ] || { echo "table temperatures: '$temperatures'" >&2; exit 1; }
# At 26 °C the room needs cooling, at -4 °C heating: the columns are not swapped or empty.
row() { grep "^$1," "$work/table.csv"; }
awk -F, '{ exit !($2 > 0 && $3 == 0) }' <<<"$(row -4)" || { echo "at -4 °C expected heating only: $(row -4)" >&2; exit 1; }
awk -F, '{ exit !($3 > 0) }' <<<"$(row 26)" || { echo "at 26 °C expected cooling: $(row 26)" >&2; exit 1; }

file -b "$work/sweep.png" | grep -q '^PNG image data, 900 x 540' ||
  { echo "not a 900x540 PNG: $(file -b "$work/sweep.png")" >&2; exit 1; }

# A file that is not a results file stops the plot with status 1 and writes no picture.
echo '{"EP_BC_W": 1}' >"$work/broken.json"
status=0
"$plot" --png "$work/broken.png" "$work/results/t2.json" "$work/broken.json" >/dev/null 2>"$work/err" || status=$?
[ "$status" -eq 1 ] || { echo "plot_sweep on a broken file: status $status, expected 1" >&2; exit 1; }
[ ! -e "$work/broken.png" ] || { echo "plot_sweep wrote a picture from a broken file" >&2; exit 1; }
grep -q 'broken.json' "$work/err" || { echo "plot_sweep did not name the broken file" >&2; exit 1; }
echo "sweep and plot work"
