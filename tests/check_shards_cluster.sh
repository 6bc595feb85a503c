#!/usr/bin/env bash
# The shipped scripts on the real engines: a one-node Slurm cluster started here (munged, slurmctld and
# slurmd with a configuration in a temporary folder, on free localhost ports) runs a rooms file's years in
# 4 shards as a job array and merges them in a job that waits for it; GNU parallel does the same. Each
# merge is compared with cmp against the whole run, and so are the per-room files. The daemons started here
# are stopped whatever happens. Without the packages (slurm-wlm, munge, parallel: scripts/quorvex.sh
# install) the test is skipped, and says so.
#   check_shards_cluster.sh QUORVEX_CALC EXAMPLES_DIR SCRIPTS_DIR
# QUORVEX_CLUSTER_ROOMS sets the rooms (300), for a comparison of the times on a larger file.
set -euo pipefail
calc=$(readlink -f "$1") examples=$(readlink -f "$2") scripts=$(readlink -f "$3")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=shard_rooms.sh
. "$here/shard_rooms.sh"

missing=()
for p in munged slurmctld slurmd sbatch squeue scontrol parallel; do
  command -v "$p" >/dev/null || [ -x "/usr/sbin/$p" ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "SKIPPED: not installed: ${missing[*]} (scripts/quorvex.sh install brings slurm-wlm, munge, parallel)"
  exit 77
fi
PATH=$PATH:/usr/sbin

work=$(mktemp -d /tmp/quorvex-cluster-XXXXXX)
chmod 755 "$work"
pids=()
stop_daemons() {
  local status=$?
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
  if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
    for log in "$work"/*.log "$work"/run/*.err; do
      [ -f "$log" ] && { echo "--- $log"; tail -n 20 "$log"; }
    done
  fi
  rm -rf "$work"
  exit "$status"
}
trap stop_daemons EXIT
trap 'exit 1' INT TERM HUP

cd "$work"
cp "$examples/design-office.json" "$examples/design-default.json" .
weather=$examples/ITA_Venezia-Tessera.161050_IGDG.epw
rooms=${QUORVEX_CLUSTER_ROOMS:-300}
shard_rooms rooms.csv "$rooms" aperture
options=(--weather "$weather" --jobs 3)
now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }

t0=$(now)
status=0
"$calc" --rooms rooms.csv --out whole.csv --hourly-dir whole-hours --weather "$weather" --jobs 12 >whole.out 2>whole.err ||
  status=$?
t_whole=$(seconds "$t0" "$(now)")
[ "$status" -eq 1 ] || { echo "the whole run ended with $status, not 1 (one room stops)"; exit 1; }

failed=0
compare() { # compare WHAT RESULT HOURS
  cmp "$work/whole.csv" "$2" || { echo "FAIL: $1: the merged file is not the whole run's"; failed=1; }
  diff -r "$work/whole-hours" "$3" >/dev/null || { echo "FAIL: $1: the hourly tables are not the whole run's"; failed=1; }
}

# GNU parallel on this machine.
mkdir par && cd par
t0=$(now)
status=0
QUORVEX_CALC=$calc PARALLEL_OPTIONS="--will-cite" "$scripts/quorvex-parallel.sh" 4 ../rooms.csv res.csv \
  --hourly-dir hours "${options[@]}" >merge.out 2>merge.err || status=$?
t_parallel=$(seconds "$t0" "$(now)")
[ "$status" -eq 1 ] || { echo "FAIL: GNU parallel: the merge ended with $status, not 1"; cat merge.err; failed=1; }
cmp -s ../whole.out merge.out || { echo "FAIL: GNU parallel: the merge's table is not the whole run's"; failed=1; }
compare "GNU parallel" res.csv hours
cd ..

# A one-node Slurm cluster of its own.
free_port() {
  local p
  for p in $(shuf -i 20000-60000 -n 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || { echo "$p"; return; }
  done
  return 1
}
mkdir -p run state spool
dd if=/dev/urandom of=munge.key bs=1024 count=1 2>/dev/null
chmod 600 munge.key
munged -F -f --socket="$work/run/munge.sock" --key-file="$work/munge.key" --log-file="$work/munged.log" \
  --pid-file="$work/run/munged.pid" --seed-file="$work/run/munged.seed" >>"$work/munged.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -S run/munge.sock ] && break; sleep 0.1; done
user=$(id -un)
host=$(hostname -s)
cat >slurm.conf <<CONF
ClusterName=quorvex-test
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
SlurmUser=$user
SlurmdUser=$user
AuthType=auth/munge
AuthInfo=socket=$work/run/munge.sock
CredType=cred/munge
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/run/slurmctld.pid
SlurmdPidFile=$work/run/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
MinJobAge=600
NodeName=quorvex-node NodeHostname=$host NodeAddr=127.0.0.1 CPUs=4 RealMemory=2000 State=UNKNOWN
PartitionName=test Nodes=quorvex-node Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$work/slurm.conf
slurmctld -D -i -f "$SLURM_CONF" >>"$work/slurmctld.log" 2>&1 &
pids+=($!)
slurmd -D -N quorvex-node -f "$SLURM_CONF" >>"$work/slurmd.log" 2>&1 &
pids+=($!)
# Should this shell be killed outright (SIGKILL: a test driver's time limit), the daemons still stop.
main=$$
(
  while kill -0 "$main" 2>/dev/null; do sleep 1; done
  kill "${pids[@]}" 2>/dev/null
  rm -rf "$work"
) </dev/null >/dev/null 2>&1 &
ready=
for _ in $(seq 150); do
  if sinfo -h -N -o '%t' 2>/dev/null | grep -qx idle; then ready=1; break; fi
  sleep 0.2
done
[ -n "$ready" ] || { echo "FAIL: the Slurm node did not come up"; sinfo -N 2>&1 || true; exit 1; }

mkdir slurm && cd slurm
t0=$(now)
ids=$(QUORVEX_CALC=$calc "$scripts/quorvex-slurm.sh" 4 ../rooms.csv res.csv --hourly-dir hours "${options[@]}")
merge=${ids#* }
state=
for _ in $(seq 600); do
  state=$(scontrol show job "$merge" 2>/dev/null | grep -o 'JobState=[A-Z_]*' | cut -d= -f2 || true)
  reason=$(scontrol show job "$merge" 2>/dev/null | grep -o 'Reason=[A-Za-z_]*' | cut -d= -f2 || true)
  case $state in COMPLETED | FAILED | CANCELLED | TIMEOUT | NODE_FAIL | OUT_OF_MEMORY) break ;; esac
  [ "$reason" = DependencyNeverSatisfied ] && { state="never run (a shard failed)"; break; }
  sleep 0.2
done
t_slurm=$(seconds "$t0" "$(now)")
exit_code=$(scontrol show job "$merge" 2>/dev/null | grep -o ' ExitCode=[0-9:]*' | cut -d= -f2 || true)
# The merge's status is the whole run's: 1, a room stopped; Slurm calls that FAILED.
[ "$exit_code" = 1:0 ] || { echo "FAIL: Slurm: the merge job is $state with exit code $exit_code, not 1:0"; failed=1; }
cmp -s ../whole.out res.log || { echo "FAIL: Slurm: the merge's table is not the whole run's"; failed=1; }
compare Slurm res.csv hours
cd ..

# A task that fails (a weather file that is not there) leaves no merged file, and the merge job does not
# wait for ever: it is cancelled.
mkdir slurm-fault && cd slurm-fault
ids=$(QUORVEX_CALC=$calc "$scripts/quorvex-slurm.sh" 2 ../rooms.csv res.csv --weather missing.epw)
merge=${ids#* }
state=
for _ in $(seq 300); do
  state=$(scontrol show job "$merge" 2>/dev/null | grep -o 'JobState=[A-Z_]*' | cut -d= -f2 || true)
  case $state in PENDING | RUNNING | "") sleep 0.2 ;; *) break ;; esac
done
[ "$state" = CANCELLED ] || { echo "FAIL: Slurm: after a failed task the merge job is $state, not CANCELLED"; failed=1; }
[ ! -e res.csv ] || { echo "FAIL: Slurm: a merged file after a failed task"; failed=1; }
grep -q "missing.epw" res.0.err || { echo "FAIL: Slurm: the failed task's error is not in res.0.err"; failed=1; }
cd ..

echo "$rooms rooms' years: whole run ${t_whole} s (--jobs 12); 4 shards of --jobs 3: GNU parallel ${t_parallel} s," \
  "Slurm ${t_slurm} s (submission to merged file)"
[ "$failed" -eq 0 ] && echo "both merges are the whole run, byte for byte"
exit "$failed"
