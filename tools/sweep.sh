#!/usr/bin/env bash
# Runs quorvex-calc at every outdoor temperature from FROM to TO in steps of STEP (whole numbers, °C), keeps
# one results file per temperature, and draws EP_BC and EP_BF against the temperature with plot_sweep.
#
#   tools/sweep.sh [-o PNG] [-d DIR] [FROM TO STEP] [-- quorvex-calc field options]
#
# Defaults: -10 40 1, docs/sweep.png, results in a temporary folder; the other fields are those of the
# README's example unless given after "--". QUORVEX_CALC and PLOT_SWEEP name the programs (default: the
# ones in build/). A temperature whose calculation stops with an error writes no results file: it is
# reported and left out of the plot.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
calc=${QUORVEX_CALC:-$root/build/src/quorvex-calc}
plot=${PLOT_SWEEP:-$root/build/tools/plot_sweep}
png=$root/docs/sweep.png
dir=

while [ $# -gt 0 ]; do
  case "$1" in
    -o) png=$2; shift 2 ;;
    -d) dir=$2; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
from=-10 to=40 step=1
if [ $# -ge 3 ] && [ "$1" != -- ]; then
  from=$1 to=$2 step=$3
  shift 3
fi
[ "${1:-}" = -- ] && shift
fields=(--occupanti 2 --ur-esterna 60 --u-medio 0.5 --sup-disp 100 --rad-sol 300 --altre-fonti 0)
[ $# -gt 0 ] && fields=("$@")

if [ -z "$dir" ]; then
  dir=$(mktemp -d)
  trap 'rm -rf "$dir"' EXIT
fi
mkdir -p "$dir"

for t in $(seq "$from" "$step" "$to"); do
  if ! "$calc" "${fields[@]}" --t-esterna "$t" --results "$dir/t$t.json" >/dev/null; then
    echo "sweep: t esterna $t: no results" >&2
  fi
done
"$plot" --png "$png" "$dir"/t*.json
