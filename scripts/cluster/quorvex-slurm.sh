#!/usr/bin/env bash
# A rooms file in shards on a Slurm cluster: a job array of one task per shard, then a job that merges the
# shards into the whole run's result file once every task has ended well (--dependency=afterok).
#
#   quorvex-slurm.sh SHARDS ROOMS.csv OUT.csv|OUT.json [QUORVEX-CALC OPTIONS...]
#
# for example: quorvex-slurm.sh 8 rooms.csv res.csv --weather site.epw --hourly-dir ore
# Run it from a folder that every node sees (the jobs start there). Each task writes OUT.K-of-N.csv (or
# .json) and its manifest, its table in OUT.K-of-N.log; the merge writes OUT and its table in OUT.log. The
# options are each shard's (--weather, --design, the field options, the per-room folders); the merge takes
# none. It prints the two job ids, the array's and the merge's. Should a task fail, the merge job is
# cancelled; "scontrol requeue ARRAYID_INDEX" runs the task again (it replaces its files whole), and
# "QUORVEX_SLURM_STEP=merge quorvex-slurm.sh SHARDS ROOMS OUT" (or sbatch of it) merges once all are done.
#   QUORVEX_CALC    the program (default: quorvex-calc on the nodes' PATH)
#   SBATCH_OPTIONS  more sbatch options for both jobs, such as "--partition=short --time=1:00:00"
# An array holds at most MaxArraySize - 1 tasks (1000 unless slurm.conf says more).
set -euo pipefail

if [ -n "${QUORVEX_SLURM_STEP:-}" ]; then
  # Inside a job: one shard, or the merge.
  calc=${QUORVEX_CALC:-quorvex-calc}
  shards=$1 out=$3
  case $QUORVEX_SLURM_STEP in
    shard)
      rooms=$2
      shift 3
      exec "$calc" --rooms "$rooms" --out "$out" --shard env "$@" \
        >"${out%.*}.$((SLURM_ARRAY_TASK_ID - SLURM_ARRAY_TASK_MIN + 1))-of-$shards.log"
      ;;
    merge)
      files=()
      for ((k = 1; k <= shards; ++k)); do files+=("${out%.*}.$k-of-$shards.${out##*.}"); done
      exec "$calc" --merge "${files[@]}" --out "$out" >"${out%.*}.log"
      ;;
  esac
  echo "quorvex-slurm.sh: unknown step $QUORVEX_SLURM_STEP" >&2
  exit 2
fi

if [ $# -lt 3 ]; then
  sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
  exit 2
fi
shards=$1 rooms=$2 out=$3
case $shards in '' | *[!0-9]* | 0*) echo "quorvex-slurm.sh: SHARDS must be a whole number from 1" >&2; exit 2 ;; esac
case $out in *.csv | *.json) ;; *) echo "quorvex-slurm.sh: OUT must end in .csv or .json" >&2; exit 2 ;; esac
self=$(readlink -f "${BASH_SOURCE[0]}")
# shellcheck disable=SC2086  # SBATCH_OPTIONS is a list of options
array=$(sbatch --parsable ${SBATCH_OPTIONS:-} --export=ALL,QUORVEX_SLURM_STEP=shard --array=0-$((shards - 1)) \
  --job-name=quorvex-shard --output=/dev/null --error="${out%.*}.%a.err" "$self" "$@")
array=${array%%;*}
# shellcheck disable=SC2086
merge=$(sbatch --parsable ${SBATCH_OPTIONS:-} --export=ALL,QUORVEX_SLURM_STEP=merge \
  --dependency=afterok:"$array" --kill-on-invalid-dep=yes --job-name=quorvex-merge --output=/dev/null --error="${out%.*}.merge.err" "$self" "$shards" "$rooms" "$out")
echo "$array ${merge%%;*}"
