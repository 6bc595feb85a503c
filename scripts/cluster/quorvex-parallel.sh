#!/usr/bin/env bash
# A rooms file in shards with GNU parallel, on this machine or on a few over ssh, then their merge into the
# whole run's result file.
#
#   quorvex-parallel.sh SHARDS ROOMS.csv OUT.csv|OUT.json [QUORVEX-CALC OPTIONS...]
#
# The line it runs, for 4 shards (each shard's table is its own; the merge prints the whole run's):
#   parallel quorvex-calc --rooms rooms.csv --out res.csv --shard {}/4 ::: 1 2 3 4 >/dev/null &&
#     quorvex-calc --merge res.{1..4}-of-4.csv --out res.csv
#   QUORVEX_CALC      the program (default: quorvex-calc)
#   PARALLEL_OPTIONS  more options of parallel: "-S host1,host2 --workdir ." for other machines that
#                     see this folder; "-j 2" for two shards at a time (each runs --jobs rooms at once)
# Its exit status is the merge's: 0, 1 when a room stopped, 2 when a shard failed (run it again, with the
# same options, then this script's merge line).
set -euo pipefail
if [ $# -lt 3 ]; then
  sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
  exit 2
fi
command -v parallel >/dev/null || { echo "quorvex-parallel.sh: GNU parallel is not installed" >&2; exit 2; }
calc=${QUORVEX_CALC:-quorvex-calc}
shards=$1 rooms=$2 out=$3
shift 3
case $shards in '' | *[!0-9]* | 0*) echo "quorvex-parallel.sh: SHARDS must be a whole number from 1" >&2; exit 2 ;; esac
case $out in *.csv | *.json) ;; *) echo "quorvex-parallel.sh: OUT must end in .csv or .json" >&2; exit 2 ;; esac
# shellcheck disable=SC2086  # PARALLEL_OPTIONS is a list of options
parallel -q ${PARALLEL_OPTIONS:-} "$calc" --rooms "$rooms" --out "$out" --shard {}/"$shards" "$@" \
  ::: $(seq "$shards") >/dev/null || true
files=()
for ((k = 1; k <= shards; ++k)); do files+=("${out%.*}.$k-of-$shards.${out##*.}"); done
exec "$calc" --merge "${files[@]}" --out "$out"
