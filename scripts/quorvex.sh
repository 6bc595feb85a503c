#!/usr/bin/env bash
# Installs what is missing (Debian packages), builds, and runs the program or its tests.
#
#   scripts/quorvex.sh install   install the missing packages only
#   scripts/quorvex.sh build     install, then build (build/)
#   scripts/quorvex.sh run       install, build, start the program
#   scripts/quorvex.sh tidy      install, build, clang-tidy only
#   scripts/quorvex.sh test      install, build, clang-tidy, run every test; then the same suite built with
#                                the sanitizers (build-asan/) and a short run of each fuzz target (build-fuzz/)
#
# Idempotent: when everything is installed and built, it only checks and rebuilds what changed.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${QUORVEX_BUILD_DIR:-$root/build}
asan_dir=${QUORVEX_ASAN_DIR:-$root/build-asan}
fuzz_dir=${QUORVEX_FUZZ_DIR:-$root/build-fuzz}
fuzz_seconds=${QUORVEX_FUZZ_SECONDS:-60}
jobs=${QUORVEX_JOBS:-$(nproc 2>/dev/null || echo 2)}

packages=(
  g++ cmake ninja-build pkg-config clang-format clang-tidy
  qt6-base-dev qt6-svg-dev libgl-dev zlib1g-dev libfontconfig-dev
  qt6-charts-dev libqt6opengl6-dev
  libgtest-dev libgmock-dev libbenchmark-dev hyperfine time
  fonts-dejavu-core fonts-dejavu-extra
  poppler-utils
  dpkg-dev file desktop-file-utils appstream groff-base help2man lintian
  clang libclang-rt-14-dev llvm
  poppler-utils librsvg2-bin fontconfig qt6-translations-l10n
  xvfb xauth  # a real X server to try the windows on (xvfb-run needs xauth)
  slurm-wlm munge parallel  # a one-node cluster and GNU parallel, to run a rooms file in shards on them
)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The test command builds with every warning an error; a plain build (run, build) does not stop on one.
build() {
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEX_WERROR="${1:-OFF}" >/dev/null
  cmake --build "$build_dir" -j "$jobs"
}

# Every C++ file as the project's .clang-format lays it out; the files that are not are named.
check_format() {
  local files
  mapfile -t files < <(cd "$root" && find src tests bench fuzz -name '*.cpp' -o -name '*.h' | sort)
  if ! (cd "$root" && clang-format --dry-run --Werror "${files[@]}"); then
    echo "quorvex test: the files above are not formatted (clang-format -i FILE)" >&2
    return 1
  fi
}

# The fuzz targets' build, with clang (its compile database is also the tidy step's for fuzz/).
configure_fuzz() {
  cmake -S "$root" -B "$fuzz_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQUORVEX_BUILD_FUZZ=ON \
    -DQUORVEX_BUILD_GUI=OFF -DQUORVEX_BUILD_TESTS=OFF -DQUORVEX_BUILD_BENCH=OFF >/dev/null
}

# One source through clang-tidy: its diagnostics, one a line, in a log of its own (a function-size finding
# carries its length). The compile database's GCC-only warning options are not clang's.
tidy_one() {
  local db=$1 file=$2 log
  log="$tidy_logs/$(printf '%s' "$file" | tr / _)"
  clang-tidy -p "$db" --quiet --header-filter="$tidy_headers" --extra-arg=-Wno-unknown-warning-option \
    "$file" >"$log.out" 2>&1 || echo "$file:1:1: error: clang-tidy did not finish [clang-tidy]" >>"$log.out"
  awk '/: (warning|error): / { if (d) print d; d = $0 }
       /: note: [0-9]+ lines including/ { sub(/.*note: /, ""); d = d " (" $0 ")" }
       END { if (d) print d }' "$log.out" >"$log.log"
}

# clang-tidy with the checks of .clang-tidy (and of the folders' own) on every source of the project in the
# compile databases (build/, and build-fuzz/ for fuzz/; generated moc files are left out), all at once. Any
# finding fails the test command; each is named once, as FILE:LINE:COLUMN: message [check].
tidy_check() {
  configure_fuzz
  local logs=$build_dir/tidy  # each source's diagnostics, kept for a look
  rm -rf "$logs"
  mkdir -p "$logs"
  # "DATABASE FILE" for every source of the project's own folders (python3 comes with clang-tidy).
  python3 - "$root" "$build_dir" "$fuzz_dir" >"$logs/sources" <<'PY'
import json, sys
root, build, fuzz = sys.argv[1:]
for db, folders in ((build, ("src", "tests", "bench")), (fuzz, ("fuzz",))):
    for entry in json.load(open(f"{db}/compile_commands.json")):
        f = entry["file"]
        if any(f.startswith(f"{root}/{d}/") for d in folders):
            print(db, f)
PY
  tidy_headers="^$(printf '%s' "$root" | sed 's/[][\.*^$+?(){}|]/\\&/g')/(src|tests|bench|fuzz)/"
  tidy_logs=$logs
  export tidy_headers tidy_logs
  export -f tidy_one
  xargs -P "$jobs" -n 2 bash -c 'tidy_one "$@"' tidy_one <"$logs/sources"
  local findings
  findings=$(cat "$logs"/*.log | sed "s|^$root/||" | sort -u |
    # The size limit is that of the three folders; their TUs see the core's headers too.
    awk '!/\[readability-function-size\]/ || /^src\/(cli|comp_EP|sheet)\//')
  tidy_summary="no findings"
  local failed=0
  if [ -n "$findings" ]; then
    echo "$findings" >&2
    echo "quorvex test: clang-tidy: the findings above (fix, or NOLINT(check) with the reason where it is wrong)" >&2
    failed=1
  fi
  return "$failed"
}

run_tests() {
  # Qt tests use the offscreen platform (set by CTest), so no display is needed.
  ctest --test-dir "$build_dir" --output-on-failure -j "$jobs"
}

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer: any report fails its test.
# GCC 12 warns with -Wrestrict about std::string assignments only when the sanitizers instrument them, a
# false positive of the compiler; the normal build keeps the warning.
sanitizer_tests() {
  cmake -S "$root" -B "$asan_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEX_SANITIZE=ON \
    -DQUORVEX_WERROR=ON -DQUORVEX_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS=-Wno-restrict >/dev/null
  cmake --build "$asan_dir" -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$root/tests/lsan.supp" UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$asan_dir" --output-on-failure -j "$jobs"
}

fuzz_targets=(fuzz_conversions fuzz_calcola fuzz_cli fuzz_design fuzz_rooms fuzz_weather fuzz_aperture)

# A short run of each libFuzzer target from the seed corpus in fuzz/corpus/, all at once. A crash, a
# sanitizer report, a broken invariant or an input slower than the time bound fails the test command; the
# input that did it is kept in build-fuzz/findings/.
fuzz_tests() {
  configure_fuzz
  cmake --build "$fuzz_dir" -j "$jobs" --target "${fuzz_targets[@]}"
  mkdir -p "$fuzz_dir/findings" "$fuzz_dir/logs"
  local pids=() t
  for t in "${fuzz_targets[@]}"; do
    mkdir -p "$fuzz_dir/corpus/$t"
    # New inputs go to the build directory's corpus; the seeds in the repository stay as they are.
    "$fuzz_dir/fuzz/$t" -max_total_time="$fuzz_seconds" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$fuzz_dir/findings/$t-" "$fuzz_dir/corpus/$t" "$root/fuzz/corpus/$t" \
      >"$fuzz_dir/logs/$t.log" 2>&1 &
    pids+=($!)
  done
  local failed=0 i
  fuzz_summary=""
  for i in "${!fuzz_targets[@]}"; do
    t=${fuzz_targets[$i]}
    if wait "${pids[$i]}"; then
      fuzz_summary+="${fuzz_summary:+ }$t $(grep -o 'Done [0-9]* runs' "$fuzz_dir/logs/$t.log" | grep -o '[0-9]*') runs;"
    else
      echo "FUZZ FINDING in $t (log: $fuzz_dir/logs/$t.log, input kept in $fuzz_dir/findings/):" >&2
      tail -n 40 "$fuzz_dir/logs/$t.log" >&2
      failed=1
    fi
  done
  return "$failed"
}

test_all() {
  trap '[ $? -eq 0 ] || echo "quorvex test: FAILED (see above)" >&2' EXIT
  check_format
  build ON
  local t0=$SECONDS
  tidy_check
  tidy_summary+=", $((SECONDS - t0)) s"
  run_tests
  sanitizer_tests
  fuzz_tests
  echo "quorvex test: passed: formatting, clang-tidy ($tidy_summary), tests, sanitizer tests, fuzzing (${fuzz_summary%;} in ${fuzz_seconds} s each, no findings)"
}

case "${1:-}" in
  install) install_missing ;;
  build) install_missing; build ;;
  run) install_missing; build; exec "$build_dir/src/quorvex" ;;
  tidy) install_missing; build ON; tidy_check; echo "quorvex tidy: $tidy_summary" ;;
  test) install_missing; test_all ;;
  *)
    echo "usage: $0 install|build|run|tidy|test" >&2
    exit 2
    ;;
esac
