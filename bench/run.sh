#!/usr/bin/env bash
# Builds the benchmarks in Release, runs them, times quorvex-calc as a whole process and checks the
# performance budget.
#
#   bench/run.sh            the full run (about four minutes)
#   bench/run.sh --quick    fewer repetitions and process runs, for a first look
#
# Environment: QUORVEX_BENCH_DIR, the build directory (default: build-bench in the project root).
# Needs the project's build packages, Google Benchmark (libbenchmark-dev), hyperfine and GNU time.
#
# Output: the benchmarks' own tables, the call counts and floors, the process medians of each hyperfine round
# (quorvex-calc beside its peers), the rooms runs (10,000 rooms with 1, 8 and 15 jobs, without and with --out,
# a shell loop of single runs, peak memory at 10,000 and 100,000 rooms with --out), the paired lines (--jobs N
# against N processes each given an N-th of the rooms, for rooms and for room-years, each with the machine's
# idle processors before and after it), then the derived figures and one PASS or MISS line per budget item,
# the items of the speed budget each as a ratio. Exit status 0 when every item passes, 1 when one misses, 2
# when the run itself fails. The raw results stay in $QUORVEX_BENCH_DIR/results/ (Google Benchmark JSON,
# hyperfine CSV per round, the call counts as text).
#
# Floors, peers and estimates (the README says which figure is which):
# - Floors, measured: a Calcola and an hour of the year each beside a replay, in the same process and in
#   turns, of its extended exponentials, logarithms and arc tangents with the same arguments in the same
#   order and (a Calcola) of its report's labels and real forms of the same values (quorvex_bench_counts).
#   The replay is the maths the run cannot skip, so a floor's budget is no target of 1: it is what the runs
#   measured (a Calcola 1.42 ... 1.57 times its replay, an hour 2.79 ... 2.92 times, in nine full runs on
#   this machine: the fault checks, the flow searches' own arithmetic and the hour's flag tests beyond the
#   calls), with about a tenth added for the machine's noise, so that the line catches a run that gets
#   slower, not one that is as it was.
# - Peers, measured: --jobs N beside N processes of one job each given an N-th of the same rooms, started
#   together; quorvex-calc's start beside a program linked to Qt Core alone (quorvex_peer_core), and --png
#   beside a minimal Qt Gui program that paints a picture of the same size and saves it (quorvex_peer_png).
# - Estimates from single costs (a sum of latencies measured apart, no floor): the grid paint's, one
#   exponential per distinct saturation pressure and one arc tangent per distinct label slope, every operation
#   recorded, and two rounded coordinates for each position that is not the previous line's end.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${QUORVEX_BENCH_DIR:-$root/build-bench}
results=$build_dir/results
# Other people build and test on the same machine: the build takes at most 6 of its processors.
build_jobs=$(nproc 2>/dev/null || echo 2)
[ "$build_jobs" -gt 6 ] && build_jobs=6

repetitions=5
process_rounds=20
process_runs=5
rooms_runs=7
loop_rooms=200
pair_rounds=7
if [ "${1:-}" = "--quick" ]; then
  repetitions=2
  process_rounds=6
  rooms_runs=3
  loop_rooms=50
  pair_rounds=3
elif [ $# -gt 0 ]; then
  echo "usage: $0 [--quick]" >&2
  exit 2
fi

fail() {
  echo "bench/run.sh: $*" >&2
  exit 2
}
command -v hyperfine >/dev/null || fail "hyperfine is not installed (apt-get install hyperfine)"
[ -x /usr/bin/time ] || fail "GNU time is not installed (apt-get install time)"

echo "== build (Release, $build_dir)"
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEX_BUILD_BENCH=ON -DQUORVEX_WERROR=ON >/dev/null ||
  fail "configuration failed"
cmake --build "$build_dir" -j "$build_jobs" --target quorvex_bench quorvex_bench_qt quorvex_bench_counts quorvex_bench_rooms_csv \
  quorvex_peer_core quorvex_peer_png quorvex-calc ||
  fail "build failed"
mkdir -p "$results"

echo
echo "== machine"
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo "nproc $(nproc), CPU ${cpu:-unknown}, $(uname -sr)"
# The jobs-scaling lines need free processors: the load before and after the run says whether they had them.
echo "load before the run: $(cut -d ' ' -f 1-3 /proc/loadavg)"
# The processors the machine left idle over a second, from the counters of /proc/stat (idle and iowait
# against all), as a number of processors with one decimal.
idle_cores() {
  local a b
  a=$(awk '/^cpu / { print $5 + $6, $2 + $3 + $4 + $5 + $6 + $7 + $8 + $9 }' /proc/stat)
  sleep 1
  b=$(awk '/^cpu / { print $5 + $6, $2 + $3 + $4 + $5 + $6 + $7 + $8 + $9 }' /proc/stat)
  echo "$a $b" | awk -v n="$(nproc)" '{ printf "%.1f", ($3 - $1) / ($4 - $2) * n }'
}
echo "idle processors before the run: $(idle_cores) of $(nproc)"

# Medians of the repetitions, so that one disturbed repetition does not decide a budget line.
benchmark_args=(--benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true
  --benchmark_out_format=json)

echo
echo "== core: forms, grid paint, Calcola, single costs (quorvex_bench)"
"$build_dir/bench/quorvex_bench" "${benchmark_args[@]}" --benchmark_out="$results/core.json" ||
  fail "quorvex_bench failed"

echo
echo "== QPainter into a QImage (quorvex_bench_qt)"
"$build_dir/bench/quorvex_bench_qt" "${benchmark_args[@]}" --benchmark_out="$results/qt.json" ||
  fail "quorvex_bench_qt failed"

echo
echo "== call counts behind the lower bounds (quorvex_bench_counts)"
"$build_dir/bench/quorvex_bench_counts" | tee "$results/counts.txt" || fail "quorvex_bench_counts failed"

echo
echo "== quorvex-calc as a process (hyperfine, $process_rounds rounds of $process_runs runs each)"
calc=$build_dir/src/quorvex-calc
fields=(--occupanti 2 --t-esterna 30 --ur-esterna 60 --u-medio 0.5 --sup-disp 100 --rad-sol 300 --altre-fonti 0)
png=$results/chart.png
peer_png=$results/peer.png
peer_core=$build_dir/bench/quorvex_peer_core
# The commands take turns in short rounds, --help and the calculation swapping places every round, and each
# ratio is the median of the rounds' ratios: a change in the machine's load, or a penalty for running first,
# does not land on one command only. -N runs the commands without a shell; hyperfine sends their output to
# /dev/null (its own notes on outliers are dropped too: the rounds' medians deal with them).
rm -f "$results"/process-*.csv "$results"/hyperfine-*.log
printf "%-6s %12s %12s %12s %12s %12s\n" round "--help ms" "calcola ms" "--png ms" "core peer ms" "png peer ms"
for round in $(seq 1 "$process_rounds"); do
  pair=(-n help "$calc --help" -n calcola "$calc ${fields[*]}")
  [ $((round % 2)) -eq 0 ] && pair=(-n calcola "$calc ${fields[*]}" -n help "$calc --help")
  # The peers beside them, in the same round: the one linked to Qt Core alone before or after --help too.
  peers=(-n peer_core "$peer_core" -n peer_png "$build_dir/bench/quorvex_peer_png $peer_png 748 761")
  [ $((round % 2)) -eq 0 ] && peers=(-n peer_png "$build_dir/bench/quorvex_peer_png $peer_png 748 761" -n peer_core "$peer_core")
  hyperfine -N --style none --warmup 2 --runs "$process_runs" --export-csv "$results/process-$round.csv" \
    "${pair[@]}" -n calcola_png "$calc ${fields[*]} --png $png" "${peers[@]}" >/dev/null 2>"$results/hyperfine-$round.log" ||
    fail "hyperfine failed (see $results/hyperfine-$round.log)"
  awk -F, -v round="$round" '$1 != "command" { m[$1] = $4 * 1e3 }
    END { printf "%-6s %12.2f %12.2f %12.2f %12.2f %12.2f\n", round, m["help"], m["calcola"], m["calcola_png"],
          m["peer_core"], m["peer_png"] }' \
    "$results/process-$round.csv"
done

echo
echo "== calculation sheets: --rooms with --sheet-dir, 100 rooms on one core (hyperfine, 3 runs)"
# Outdoor temperatures from -10 to 40 degC and 1 to 7 occupants, so the rooms run every regime and cycle.
sheet_rooms=$results/sheet-rooms.csv
{
  echo "nome,occupanti,t-esterna,ur-esterna,u-medio,sup-disp,rad-sol,altre-fonti"
  for i in $(seq 1 100); do echo "stanza-$i,$((i % 7 + 1)),$((i % 51 - 10)),60,0.5,100,300,0"; done
} >"$sheet_rooms"
rm -rf "$results/sheets"
hyperfine -N --style none --warmup 1 --runs 3 --export-csv "$results/sheet-dir.csv" \
  -n sheet_dir "taskset -c 0 $calc --rooms $sheet_rooms --sheet-dir $results/sheets --jobs 1" \
  >/dev/null 2>"$results/hyperfine-sheet-dir.log" || fail "hyperfine failed (see $results/hyperfine-sheet-dir.log)"
[ "$(find "$results/sheets" -name '*.pdf' | wc -l)" -eq 100 ] || fail "--sheet-dir did not write 100 sheets"
awk -F, '$1 == "sheet_dir" { printf "median %.2f s for 100 sheets\n", $4 }' "$results/sheet-dir.csv"

echo "== rooms: quorvex-calc --rooms (hyperfine, $rooms_runs runs), a shell loop of single runs, peak memory"
"$build_dir/bench/quorvex_bench_rooms_csv" 10000 "$results/rooms-10k.csv" || fail "cannot write the rooms"
"$build_dir/bench/quorvex_bench_rooms_csv" 100000 "$results/rooms-100k.csv" || fail "cannot write the rooms"
# The table goes to /dev/null with the rest of the output (-N, no shell): the reports are never written.
# Beside the runs that the jobs-scaling budget measures, the same with the result file written.
rooms_run() { echo "$calc --rooms $results/rooms-10k.csv --jobs $1"; }
rooms_out_run() { echo "$calc --rooms $results/rooms-10k.csv --out $results/rooms-out-$1.csv --jobs $1"; }
hyperfine -N --style none --warmup 1 --runs "$rooms_runs" --export-csv "$results/rooms.csv" \
  -n jobs1 "$(rooms_run 1)" -n jobs8 "$(rooms_run 8)" -n jobs15 "$(rooms_run 15)" \
  -n out1 "$(rooms_out_run 1)" -n out8 "$(rooms_out_run 8)" -n out15 "$(rooms_out_run 15)" \
  >/dev/null 2>"$results/hyperfine-rooms.log" || fail "hyperfine failed (see $results/hyperfine-rooms.log)"
cmp -s "$results/rooms-out-1.csv" "$results/rooms-out-15.csv" || fail "--jobs 1 and --jobs 15 wrote different results"
# The same rooms, the first $loop_rooms of them, as the shell loop of single runs that --rooms replaces.
options=(--occupanti --t-esterna --ur-esterna --u-medio --sup-disp --rad-sol --altre-fonti)
start=$(date +%s%N)
sed -n "2,$((loop_rooms + 1))p" "$results/rooms-10k.csv" | while IFS=, read -r _ a b c d e f g; do
  values=("$a" "$b" "$c" "$d" "$e" "$f" "$g")
  args=()
  for k in 0 1 2 3 4 5 6; do args+=("${options[$k]}" "${values[$k]}"); done
  "$calc" "${args[@]}" >/dev/null || true
done
loop_ms=$((($(date +%s%N) - start) / 1000000))
# Peak resident memory [KB] with --out, at 10,000 and 100,000 rooms: what grows with the rooms.
peak() { /usr/bin/time -f %M "$calc" --rooms "$1" --out "$2" 2>&1 >/dev/null | tail -n 1; }
mem_json_10k=$(peak "$results/rooms-10k.csv" "$results/out-10k.json")
mem_json_100k=$(peak "$results/rooms-100k.csv" "$results/out-100k.json")
mem_csv_10k=$(peak "$results/rooms-10k.csv" "$results/out-10k.csv")
mem_csv_100k=$(peak "$results/rooms-100k.csv" "$results/out-100k.csv")
size() { stat -c %s "$1"; }
printf "loop of %d single runs: %d ms; peak memory KB: json %s / %s, csv %s / %s (10,000 / 100,000 rooms)\n" \
  "$loop_rooms" "$loop_ms" "$mem_json_10k" "$mem_json_100k" "$mem_csv_10k" "$mem_csv_100k"
rooms_figures="$loop_rooms $loop_ms $mem_json_10k $mem_json_100k $mem_csv_10k $mem_csv_100k"
rooms_figures+=" $(size "$results/out-10k.json") $(size "$results/out-100k.json")"
rooms_figures+=" $(size "$results/out-10k.csv") $(size "$results/out-100k.csv")"
rm -f "$results"/out-100k.* "$results/rooms-100k.csv"

echo "== a million rooms with --out (8 jobs), and rooms' years of the Venezia file (1 and 8 jobs)"
# The rooms stream through the run: the peak memory of a million rooms is that of the rooms in flight.
"$build_dir/bench/quorvex_bench_rooms_csv" 1000000 "$results/rooms-1m.csv" || fail "cannot write the rooms"
# Seconds and peak resident KB of a whole run (GNU time into a file of its own).
timed() { /usr/bin/time -o "$results/time.txt" -f "%e %M" "$@" >/dev/null 2>&1; cat "$results/time.txt"; }
million=$(timed "$calc" --rooms "$results/rooms-1m.csv" --out "$results/out-1m.csv" --jobs 8)
rm -f "$results/rooms-1m.csv" "$results/out-1m.csv"
# Rooms of ordinary offices (no outdoor columns: the weather file gives them), 100 for the jobs' scaling and
# 1000 for the run the budget times, each with its result file.
weather=$root/examples/ITA_Venezia-Tessera.161050_IGDG.epw
years_file() {
  awk -v n="$1" 'BEGIN { print "nome,occupanti,u-medio,sup-disp,altre-fonti,aperture"
    for (i = 1; i <= n; i++)
      printf "r%d,%d,0.%d,%d,%d,S=%d\n", i, i % 9, 3 + i % 5, 20 + i % 180, (i * 37) % 500, 1 + i % 6 }' >"$2"
}
years_file 100 "$results/years-100.csv"
years_file 1000 "$results/years-1000.csv"
years_run() { echo "$calc --weather $weather --rooms $results/years-100.csv --out $results/years-out-$1.csv --jobs $1"; }
hyperfine -N --style none --warmup 1 --runs 3 --export-csv "$results/years.csv" \
  -n years1 "$(years_run 1)" -n years8 "$(years_run 8)" \
  >/dev/null 2>"$results/hyperfine-years.log" || fail "hyperfine failed (see $results/hyperfine-years.log)"
cmp -s "$results/years-out-1.csv" "$results/years-out-8.csv" || fail "--jobs 1 and --jobs 8 wrote different years"
years_100=$(timed "$calc" --weather "$weather" --rooms "$results/years-100.csv" --out "$results/years-out.csv" --jobs 8)
years_1000=$(timed "$calc" --weather "$weather" --rooms "$results/years-1000.csv" --out "$results/years-out.csv" \
  --jobs 8)
rm -f "$results"/years-out*.csv
year_figures="$million $years_100 $years_1000"
echo "$year_figures" | awk '{ printf "1,000,000 rooms with --out, 8 jobs: %s s, %s KB peak; room-years with " \
  "--out, 8 jobs: 100 in %s s (%s KB), 1000 in %s s (%s KB)\n", $1, $2, $3, $4, $5, $6 }'

echo
echo "== --jobs N against N processes of an N-th of the rooms each (paired, $pair_rounds rounds each)"
# N = 8 and 15 on a machine of 15 processors or more; else 8 and all of them, or 2 on a smaller one.
if [ "$(nproc)" -ge 15 ]; then
  pair_jobs=(8 15)
elif [ "$(nproc)" -ge 8 ]; then
  pair_jobs=(8 "$(nproc)")
else
  pair_jobs=(2)
fi
# The rooms file cut into N slices, each with the header: slices of N are in $results/slices-N-NAME/.
slices() {
  local file=$1 n=$2 dir
  dir=$results/slices-$2-$(basename "$1" .csv)
  rm -rf "$dir"
  mkdir -p "$dir"
  local rows per
  rows=$(($(wc -l <"$file") - 1))
  per=$(((rows + n - 1) / n))
  tail -n +2 "$file" | split -l "$per" -d -a 2 - "$dir/body."
  local k=1 b
  for b in "$dir"/body.*; do
    { head -n 1 "$file"; cat "$b"; } >"$dir/s$k.csv"
    rm "$b"
    k=$((k + 1))
  done
  echo "$dir"
}
now_ns() { date +%s%N; }
# The two sides of a paired line, N and the files as paired sets them; a run that fails stops the bench.
run_jobs() { "$calc" "$@" --rooms "$file" --jobs "$n" >/dev/null 2>&1 || fail "--rooms $file --jobs $n failed"; }
run_slices() {
  local s pids=() p
  for s in "$dir"/s*.csv; do
    "$calc" "$@" --rooms "$s" --jobs 1 >/dev/null 2>&1 &
    pids+=($!)
  done
  for p in "${pids[@]}"; do wait "$p" || fail "a slice of $file failed"; done
}
# One paired line: LABEL FILE N [OPTIONS...]: in each round --jobs N and the N processes take turns (which goes
# first alternates), each timed as a whole; the line's ratio is the median of the rounds' ratios. The idle
# processors are measured before and after the line.
paired() {
  local label=$1 file=$2 n=$3
  shift 3
  local dir idle_before idle_after r t0 t1 t2 jobs_ms slices_ms
  dir=$(slices "$file" "$n")
  idle_before=$(idle_cores)
  local ratios=() jobs_all=() slices_all=()
  for r in $(seq 1 "$pair_rounds"); do
    if [ $((r % 2)) -eq 1 ]; then
      t0=$(now_ns); run_jobs "$@"; t1=$(now_ns); run_slices "$@"; t2=$(now_ns)
      jobs_ms=$(((t1 - t0) / 1000)); slices_ms=$(((t2 - t1) / 1000))
    else
      t0=$(now_ns); run_slices "$@"; t1=$(now_ns); run_jobs "$@"; t2=$(now_ns)
      slices_ms=$(((t1 - t0) / 1000)); jobs_ms=$(((t2 - t1) / 1000))
    fi
    jobs_all+=("$jobs_ms")
    slices_all+=("$slices_ms")
    ratios+=("$(awk -v a="$jobs_ms" -v b="$slices_ms" 'BEGIN { printf "%.4f", a / b }')")
  done
  idle_after=$(idle_cores)
  rm -rf "$dir"
  # LABEL N jobs_ms slices_ms ratio idle_before idle_after (medians), one line into pairs.txt
  printf "%s\n" "${ratios[@]}" | sort -g | awk -v label="$label" -v n="$n" -v jobs="${jobs_all[*]}" \
    -v slices="${slices_all[*]}" -v ib="$idle_before" -v ia="$idle_after" '
    function med(s,    a, k, i, j, t) {
      k = split(s, a, " ")
      for (i = 2; i <= k; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
      return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
    }
    { r[NR] = $1 }
    END {
      m = NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2
      printf "%s %d %.1f %.1f %.3f %s %s\n", label, n, med(jobs) / 1e3, med(slices) / 1e3, m, ib, ia
    }' | tee -a "$results/pairs.txt" | awk '{ printf "%-10s N=%-3d --jobs %8.1f ms, %d processes %8.1f ms: x %.3f " \
      "(idle processors %s before, %s after)\n", $1, $2, $3, $2, $4, $5, $6, $7 }'
}
rm -f "$results/pairs.txt"
"$build_dir/bench/quorvex_bench_rooms_csv" 100000 "$results/rooms-pairs.csv" || fail "cannot write the rooms"
years_file 240 "$results/years-pairs.csv"
for n in "${pair_jobs[@]}"; do
  paired rooms "$results/rooms-pairs.csv" "$n"
  paired years "$results/years-pairs.csv" "$n" --weather "$weather"
done
rm -f "$results/rooms-pairs.csv" "$results/years-pairs.csv"

echo
echo "load after the run: $(cut -d ' ' -f 1-3 /proc/loadavg)"
echo "idle processors after the run: $(idle_cores) of $(nproc)"
echo
echo "== figures and budget"
process_files=("$results"/process-*.csv)
awk -v counts="$results/counts.txt" -v core="$results/core.json" -v qt="$results/qt.json" \
  -v process_files="${process_files[*]}" -v sheet_dir="$results/sheet-dir.csv" \
  -v rooms_file="$results/rooms.csv" -v rooms_figures="$rooms_figures" -v years_file="$results/years.csv" \
  -v year_figures="$year_figures" -v pairs_file="$results/pairs.txt" '
  # Reads the medians of a Google Benchmark JSON file (one field per line): time[name] in microseconds,
  # counter[name, key] for the counters it names.
  function read_benchmarks(file,    line, key, value, scale, k) {
    name = ""
    split("", run_counters)
    while ((getline line < file) > 0) {
      if (line !~ /^ *"[a-z_]+": /) {
        if (line ~ /^ *}/ && name ~ /_median$/) {
          sub(/_median$/, "", name)
          scale = unit == "ns" ? 1e-3 : unit == "us" ? 1 : unit == "ms" ? 1e3 : 1e6
          time[name] = real * scale
          for (k in run_counters) counter[name, k] = run_counters[k]
          name = ""
        }
        continue
      }
      key = line
      sub(/^ *"/, "", key)
      sub(/".*/, "", key)
      value = line
      sub(/^[^:]*: */, "", value)
      sub(/,$/, "", value)
      gsub(/"/, "", value)
      if (key == "name") { name = value; split("", run_counters) }
      else if (key == "real_time") real = value + 0
      else if (key == "time_unit") unit = value
      else if (key == "passes" || key == "us_per_pass" || key == "hours_on" || key == "ops") run_counters[key] = value + 0
    }
    close(file)
  }
  # The median of a[1..n].
  function median(a, n,    b, i, j, t) {
    for (i = 1; i <= n; i++) b[i] = a[i]
    for (i = 2; i <= n; i++) for (j = i; j > 1 && b[j - 1] > b[j]; j--) { t = b[j]; b[j] = b[j - 1]; b[j - 1] = t }
    return n % 2 ? b[(n + 1) / 2] : (b[n / 2] + b[n / 2 + 1]) / 2
  }
  function budget(label, value, limit, unit) {
    verdict = value < limit ? "PASS" : "MISS"
    if (verdict == "MISS") missed++
    printf "%s  %-56s %10.2f %-3s < %g %s\n", verdict, label, value, unit, limit, unit
  }
  function at_most(label, value, limit, unit) {
    verdict = value <= limit ? "PASS" : "MISS"
    if (verdict == "MISS") missed++
    printf "%s  %-56s %10.2f %-3s <= %g %s\n", verdict, label, value, unit, limit, unit
  }
  function at_least(label, value, limit, unit) {
    verdict = value >= limit ? "PASS" : "MISS"
    if (verdict == "MISS") missed++
    printf "%s  %-56s %10.2f %-3s >= %g %s\n", verdict, label, value, unit, limit, unit
  }
  BEGIN {
    read_benchmarks(core)
    read_benchmarks(qt)
    while ((getline line < counts) > 0) {
      n = split(line, f, " ")
      key = f[1] "/" f[2]
      for (i = 3; i <= n; i++) { split(f[i], kv, "="); count[key, kv[1]] = kv[2] }
    }
    close(counts)
    rounds = split(process_files, files, " ")
    for (r = 1; r <= rounds; r++) {
      while ((getline line < files[r]) > 0) {
        split(line, f, ",")
        if (f[1] != "command") round_s[f[1], r] = f[4]
      }
      close(files[r])
      help_s[r] = round_s["help", r]
      calc_s[r] = round_s["calcola", r]
      png_s[r] = round_s["calcola_png", r]
      peer_core_s[r] = round_s["peer_core", r]
      peer_png_s[r] = round_s["peer_png", r]
      calc_ratio[r] = calc_s[r] / help_s[r]
      png_ratio[r] = png_s[r] / help_s[r]
      help_peer_ratio[r] = help_s[r] / peer_core_s[r]
      calc_peer_ratio[r] = calc_s[r] / peer_core_s[r]
      png_peer_ratio[r] = png_s[r] / peer_png_s[r]
    }

    c_exp = time["BM_Expl"]; c_log = time["BM_Logl"]; c_atan = time["BM_Atanl"]
    c_real = time["BM_AppendFormaReale"]
    # The label benchmark copies 52 characters per iteration.
    c_char = time["BM_AppendLabel"] / 52
    c_check = time["BM_FpCheck"]; c_clear = time["BM_FpClear"]
    c_op = time["BM_RecordOp"]; c_px = time["BM_ArrotondaPx"]
    printf "single costs: expl %.1f ns, logl %.1f ns, atanl %.1f ns, real form %.1f ns (23 characters), " \
           "label %.2f ns/character,\n  flag test %.1f ns, flag clear %.1f ns, recorded operation %.1f ns, " \
           "rounded coordinate %.1f ns\n\n", c_exp * 1e3, c_log * 1e3, c_atan * 1e3, c_real * 1e3, c_char * 1e3,
           c_check * 1e3, c_clear * 1e3, c_op * 1e3, c_px * 1e3
    printf "%-30s %9s %6s %6s %6s %6s %7s %6s %9s %6s\n", "core", "time us", "expl", "logl", "atanl", "reals",
           "labels", "flags", "bound us", "ratio"
    split("estivo invernale intermedio molte_passate moltissime_passate", cases, " ")
    for (k = 1; k <= 5; k++) {
      key = "calcola/" cases[k]
      t = time["BM_Calcola/" cases[k]]
      bound = count[key, "expl"] * c_exp + count[key, "logl"] * c_log + count[key, "atanl"] * c_atan + \
              count[key, "reals"] * c_real + count[key, "label_bytes"] * c_char
      calcola_ratio[cases[k]] = t / bound
      printf "%-30s %9.1f %6d %6d %6d %6d %7d %6s %9.1f %6.2f\n", "Calcola " cases[k], t, count[key, "expl"],
             count[key, "logl"], count[key, "atanl"], count[key, "reals"], count[key, "label_bytes"], "-", bound,
             t / bound
    }
    split("748x761 3840x2160", sizes, " ")
    for (k = 1; k <= 2; k++) {
      key = "paint/" sizes[k]
      name = "BM_FormPaint/" sizes[k]
      sub(/x/, "/", name)
      t = time[name]
      paint[sizes[k]] = t
      bound = count[key, "expl_distinct"] * c_exp + count[key, "atanl_distinct"] * c_atan + \
              count[key, "ops"] * c_op + 2 * count[key, "points"] * c_px
      paint_ratio[sizes[k]] = t / bound
      printf "%-30s %9.1f %6d %6d %6d %6s %7s %6s %9.1f %6.2f\n", "grid paint " sizes[k], t,
             count[key, "expl_distinct"], count[key, "logl"], count[key, "atanl_distinct"], "-", "-", "-", bound,
             t / bound
    }
    key = "ora/venezia"
    ora = time["BM_Ora"]
    ora_bound = count[key, "expl"] * c_exp + count[key, "logl"] * c_log + count[key, "atanl"] * c_atan + \
                count[key, "checks"] * c_check + count[key, "clears"] * c_clear
    printf "%-30s %9.2f %6.2f %6.2f %6.2f %6s %7s %6.1f %9.2f %6.2f\n", "the hour (current condition)", ora,
           count[key, "expl"], count[key, "logl"], count[key, "atanl"], "-", "-",
           count[key, "checks"] + count[key, "clears"], ora_bound, ora / ora_bound
    printf "  (grid paint: distinct exponentials and arc tangents, then %d / %d operations and %d / %d " \
           "positions;\n   the hour: per hour with the plant on, flags = %.1f tests + %.1f clears)\n",
           count["paint/748x761", "ops"], count["paint/3840x2160", "ops"], count["paint/748x761", "points"],
           count["paint/3840x2160", "points"], count[key, "checks"], count[key, "clears"]
    anno_ms = time["BM_Anno"] / 1e3
    ore_accese = counter["BM_Anno", "hours_on"]
    printf "\nthe year (Venezia, %d hours with the plant on): %.2f ms, %.2f us per hour on, of which the current " \
           "condition %.2f us\n", ore_accese, anno_ms, anno_ms * 1e3 / ore_accese, ora

    p1 = counter["BM_Calcola/molte_passate", "passes"]; p2 = counter["BM_Calcola/moltissime_passate", "passes"]
    t1 = time["BM_Calcola/molte_passate"]; t2 = time["BM_Calcola/moltissime_passate"]
    slope = (t2 - t1) / (p2 - p1)
    pp1 = counter["BM_Calcola/molte_passate", "us_per_pass"]; pp2 = counter["BM_Calcola/moltissime_passate", "us_per_pass"]
    linear = pp2 / pp1
    printf "\nmany passes: %d passes %.1f us (%.3f us/pass), %d passes %.1f us (%.3f us/pass); " \
           "%.3f us per added pass\n", p1, t1, pp1, p2, t2, pp2, slope

    process_ratio = median(calc_ratio, rounds)
    png_process_ratio = median(png_ratio, rounds)
    printf "\nprocess (medians over %d rounds): --help %.2f ms, calculation %.2f ms (x %.3f), " \
           "with --png %.2f ms (x %.3f)\n", rounds, median(help_s, rounds) * 1e3, median(calc_s, rounds) * 1e3,
           process_ratio, median(png_s, rounds) * 1e3, png_process_ratio
    help_peer = median(help_peer_ratio, rounds)
    calc_peer = median(calc_peer_ratio, rounds)
    png_peer = median(png_peer_ratio, rounds)
    printf "peers (medians over the same rounds): Qt Core alone %.2f ms (--help x %.3f, calculation x %.3f), " \
           "Qt Gui PNG of 748x761 %.2f ms (--png x %.3f)\n", median(peer_core_s, rounds) * 1e3, help_peer,
           calc_peer, median(peer_png_s, rounds) * 1e3, png_peer

    # The floors: each run beside the replay of its calls (and report) in the same process.
    while ((getline line < counts) > 0) {
      n = split(line, f, " ")
      if (f[1] != "floor") continue
      split(f[4], a1, "="); split(f[5], a2, "=")
      floor_run[f[2] "/" f[3]] = a1[2]; floor_replay[f[2] "/" f[3]] = a2[2]
    }
    close(counts)
    printf "\nfloors (run / replay of its calls and forms, same process):"
    for (k in floor_run) printf " %s %.2f/%.2f us (x %.2f);", k, floor_run[k], floor_replay[k], floor_run[k] / floor_replay[k]
    printf "\n"

    # The paired lines: --jobs N against N processes of an N-th of the rooms.
    npairs = 0
    while ((getline line < pairs_file) > 0) {
      split(line, f, " ")
      ++npairs
      pair_label[npairs] = f[1]; pair_n[npairs] = f[2]; pair_ratio[npairs] = f[5]
      pair_idle[npairs] = f[6] " / " f[7]
    }
    close(pairs_file)

    # Rooms: 10,000 rooms in one process against what the core time of the same rooms allows one core.
    while ((getline line < rooms_file) > 0) {
      split(line, f, ",")
      if (f[1] != "command") rooms_s[f[1]] = f[4]
    }
    close(rooms_file)
    split(rooms_figures, rf, " ")
    split(year_figures, yf, " ")
    core_us = time["BM_StanzeCore"] / 1000  # the benchmark runs 1000 of the rooms
    allowed = 1e6 / core_us
    thr1 = 10000 / rooms_s["jobs1"]
    thr8 = 10000 / rooms_s["jobs8"]
    thr15 = 10000 / rooms_s["jobs15"]
    loop_per_room = rf[2] / rf[1]
    # Beside the whole runs: the same with the start of a process (the --help run) taken off.
    start_s = median(help_s, rounds)
    runner1 = time["BM_StanzeRunner/1/real_time"]
    printf "\nrooms: core %.1f us/room (%.0f rooms/s); --rooms 10,000: 1 job %.0f ms (%.0f rooms/s), " \
           "8 jobs %.0f ms (x %.2f; x %.2f after the process start), 15 jobs %.0f ms (x %.2f; x %.2f after the " \
           "process start)\n" \
           "with --out: 1 job %.0f ms, 8 jobs %.0f ms (x %.2f), 15 jobs %.0f ms (x %.2f)\n" \
           "in-process runner, 1000 rooms: 1 job %.1f ms, 8 jobs x %.2f, 15 jobs x %.2f\n" \
           "single runs in a shell loop: %.2f ms/room, %.0f times the rooms run with 1 job\n\n",
           core_us, allowed, rooms_s["jobs1"] * 1e3, thr1, rooms_s["jobs8"] * 1e3, thr8 / thr1,
           (rooms_s["jobs1"] - start_s) / (rooms_s["jobs8"] - start_s), rooms_s["jobs15"] * 1e3, thr15 / thr1,
           (rooms_s["jobs1"] - start_s) / (rooms_s["jobs15"] - start_s), rooms_s["out1"] * 1e3,
           rooms_s["out8"] * 1e3, rooms_s["out1"] / rooms_s["out8"], rooms_s["out15"] * 1e3,
           rooms_s["out1"] / rooms_s["out15"], runner1 / 1e3,
           runner1 / time["BM_StanzeRunner/8/real_time"], runner1 / time["BM_StanzeRunner/15/real_time"],
           loop_per_room, loop_per_room / (rooms_s["jobs1"] * 1e3 / 10000)

    missed = 0
    print "speed budget (each item a ratio):"
    for (k = 1; k <= npairs; k++)
      at_most(sprintf("%s, --jobs %d: x %d processes (idle %s)", pair_label[k] == "rooms" ? "rooms, 100,000" : \
                      "room-years, 240", pair_n[k], pair_n[k], pair_idle[k]), pair_ratio[k], 1.15, "x")
    at_most("start without pictures (--help): x a Qt Core program", help_peer, 1.3, "x")
    at_most("Calcola without pictures (process): x a Qt Core program", calc_peer, 1.3, "x")
    at_most("--png (process): x a Qt Gui program saving the PNG", png_peer, 1, "x")
    # The budgets of the floors: the highest ratio measured (1.57 and 2.92) and about a tenth more (see the head).
    floor_calcola = 1.75
    floor_ora = 3.2
    at_most("Calcola, summer regime: x its replay (floor)", floor_run["calcola/estivo"] / floor_replay["calcola/estivo"], floor_calcola, "x")
    at_most("Calcola, winter regime: x its replay (floor)", floor_run["calcola/invernale"] / floor_replay["calcola/invernale"], floor_calcola, "x")
    at_most("Calcola, intermediate regime: x its replay (floor)", floor_run["calcola/intermedio"] / floor_replay["calcola/intermedio"], floor_calcola, "x")
    at_most("one hour of the year: x its replay (floor)", floor_run["ora/venezia"] / floor_replay["ora/venezia"], floor_ora, "x")
    at_most("grid paint 748x761: x the estimate of its distinct values", paint_ratio["748x761"], 2, "x")
    at_most("grid paint 3840x2160: x the estimate of its distinct values", paint_ratio["3840x2160"], 2, "x")
    print "\nother budget items:"
    budget("Calcola core, summer regime (estivo)", time["BM_Calcola/estivo"], 100, "us")
    budget("Calcola core, winter regime (invernale)", time["BM_Calcola/invernale"], 100, "us")
    budget("Calcola core, intermediate regime (intermedio)", time["BM_Calcola/intermedio"], 100, "us")
    # Linear: the time per pass of the two many-pass cases agrees within 25 % although the passes more than
    # triple (a fixed part of the run makes the longer one a little cheaper per pass).
    verdict = linear > 0.75 && linear < 1.25 ? "PASS" : "MISS"
    if (verdict == "MISS") missed++
    printf "%s  %-56s %10.2f     in 0.75 ... 1.25\n", verdict, "many passes: us/pass ratio " p2 " vs " p1, linear
    budget("grid paint core 748x761", paint["748x761"], 300, "us")
    budget("QPainter paint 748x761", time["BM_PaintImage/748/761"] / 1e3, 5, "ms")
    budget("QPainter paint 3840x2160", time["BM_PaintImage/3840/2160"] / 1e3, 30, "ms")
    budget("quorvex-calc: calculation added to --help", (process_ratio - 1) * 100, 10, "%")
    budget("sheet of the worked example, in process", time["BM_FoglioEsempio"] / 1e3, 150, "ms")
    budget("rooms file of 1,000,000 rooms read, one thread", time["BM_LeggiStanze/1000000"] / 1e3, 1000, "ms")
    while ((getline line < sheet_dir) > 0) {
      split(line, f, ",")
      if (f[1] == "sheet_dir") sheet_dir_s = f[4]
    }
    budget("--sheet-dir, 100 rooms, one core", sheet_dir_s, 10, "s")
    at_least("rooms, 1 job: share of the core allowance", thr1 / allowed * 100, 60, "%")
    # Memory with --out: the peak at 100,000 rooms, and what each room adds between 10,000 and 100,000
    # against what it has to hold: its share of the file and about 1 KiB of record and input row.
    budget("rooms, 100,000 with --out JSON: peak memory", rf[4] / 1024, 300, "MB")
    budget("rooms, 100,000 with --out CSV: peak memory", rf[6] / 1024, 300, "MB")
    budget("rooms, JSON: memory per room beyond its results", (rf[4] - rf[3]) * 1024 / 90000 - \
           (rf[8] - rf[7]) / 90000, 1024, "B")
    budget("rooms, CSV: memory per room beyond its results", (rf[6] - rf[5]) * 1024 / 90000 - \
           (rf[10] - rf[9]) / 90000, 1024, "B")
    budget("rooms, 1,000,000 with --out CSV, 8 jobs: peak memory", yf[2] / 1024, 150, "MB")
    # The year: one room against the same conditions run in a tight loop of the core, the rooms on several
    # jobs, and memory that does not grow with the rooms (the hourly tables are never held).
    while ((getline line < years_file) > 0) {
      split(line, f, ",")
      if (f[1] != "command") years_s[f[1]] = f[4]
    }
    close(years_file)
    at_most("one room-year: x its bound (the conditions in a tight loop)", time["BM_Anno"] / time["BM_AnnoLimite"],
            1.3, "x")
    budget("one room-year, one core", anno_ms, 40, "ms")
    printf "       %-56s %10.2f x (the paired lines above are the yardstick)\n", "room-years, 100: 8 jobs against 1", \
           years_s["years1"] / years_s["years8"]
    budget("room-years, 1000 with --out, 8 jobs", yf[5], 10, "s")
    budget("room-years with --out: memory of 1000 beyond 100", (yf[6] - yf[4]) / 1024, 16, "MB")
    exit missed > 0 ? 1 : 0
  }'
