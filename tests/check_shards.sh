#!/usr/bin/env bash
# A rooms file run in N shards and merged gives what the whole run gives, byte for byte: the result file
# (CSV and JSON), the table, standard error, the exit status, and every per-room file in name and
# content; for rooms and for rooms' years (with and without rooms of thermal mass), and for N = 1, 2, 3, 4, 7 and 64 (more shards than rows).
#   check_shards.sh QUORVEX_CALC EXAMPLES_DIR
set -euo pipefail
calc=$1 examples=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=shard_rooms.sh
. "$here/shard_rooms.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$examples/design-office.json" "$examples/design-default.json" "$work/"
weather=$examples/ITA_Venezia-Tessera.161050_IGDG.epw
shard_rooms "$work/rooms.csv" 40
shard_rooms "$work/years.csv" 9 aperture
shard_rooms "$work/massyears.csv" 9 aperture mass

failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

# run MODE FORMAT TAG NAME [OPTION...]: one run of MODE (rooms, years) into $work/TAG, its standard output,
# standard error and status beside its files as NAME.out, NAME.err, NAME.status.
run() {
  local mode=$1 format=$2 tag=$3 name=$4
  shift 4
  local d=$work/$tag
  mkdir -p "$d"
  local args=(--jobs 3 --out "$d/res.$format")
  if [ "$mode" = rooms ]; then
    args+=(--rooms "$work/rooms.csv" --report-dir "$d/reports" --svg-dir "$d/svg")
  else
    args+=(--rooms "$work/$mode.csv" --weather "$weather" --hourly-dir "$d/hours")
  fi
  local status=0
  "$calc" "${args[@]}" "$@" >"$d/$name.out" 2>"$d/$name.err" || status=$?
  echo "$status" >"$d/$name.status"
}

for mode in rooms years massyears; do
  for format in csv json; do
    run "$mode" "$format" "whole-$mode-$format" whole
    whole=$work/whole-$mode-$format
    [ "$(cat "$whole/whole.status")" = 1 ] || fail "$mode $format: the whole run's status is not 1"
    for n in 1 2 3 4 7 64; do
      tag=shards-$mode-$format-$n
      for ((k = 1; k <= n; ++k)); do
        run "$mode" "$format" "$tag" "$k" --shard "$k/$n"
        [ "$(cat "$work/$tag/$k.status")" = 0 ] || fail "$mode $format: shard $k/$n ended with $(cat "$work/$tag/$k.status")"
      done
      d=$work/$tag
      status=0
      "$calc" --merge "$d"/res.*-of-"$n".$format --out "$d/merged.$format" >"$d/merged.out" 2>"$d/merged.err" ||
        status=$?
      what="$mode $format in $n shards"
      cmp -s "$whole/res.$format" "$d/merged.$format" || fail "$what: the merged file is not the whole run's"
      cmp -s "$whole/whole.out" "$d/merged.out" || fail "$what: the merge's table is not the whole run's"
      cmp -s "$whole/whole.err" "$d/merged.err" || fail "$what: the merge's standard error is not the whole run's"
      [ "$status" = "$(cat "$whole/whole.status")" ] || fail "$what: the merge's status is $status"
      for sub in reports svg hours; do
        [ -d "$whole/$sub" ] || continue
        diff -r "$whole/$sub" "$d/$sub" >/dev/null || fail "$what: the files of $sub are not the whole run's"
      done
    done
  done
done
[ "$failed" -eq 0 ] && echo "every merge is its whole run, byte for byte"
exit "$failed"
