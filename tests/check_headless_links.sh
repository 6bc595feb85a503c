#!/usr/bin/env bash
# quorvex-calc links Qt Core and the C and C++ runtimes alone, directly and through them (ldd): whatever
# draws is in its pictures' module, which links Qt Gui and the rest, and which a run without pictures never
# loads (the process's own list of the objects it loaded, LD_DEBUG=files).
#   check_headless_links.sh QUORVEX_CALC QUORVEX_PICTURES_MODULE
set -euo pipefail
calc=$1 module=$2
failed=0

# The sanitizers' runtimes are allowed for the build made with them.
allowed='^(libQt6Core\.so\.6|libstdc\+\+\.so\.6|libm\.so\.6|libgcc_s\.so\.1|libc\.so\.6|libasan\.so\.[0-9]+|libubsan\.so\.[0-9]+)$'
needed=$(readelf -d "$calc" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ -n "$needed" ] || { echo "readelf lists no NEEDED library of $calc" >&2; exit 1; }
while read -r lib; do
  grep -Eq "$allowed" <<<"$lib" || { echo "quorvex-calc links $lib" >&2; failed=1; }
done <<<"$needed"
# zlib is not among them: Qt Core itself links it.
drawing='libQt6(Gui|Widgets|Svg|PrintSupport|Charts)|libfontconfig|libfreetype|libpng|libharfbuzz|libxkb'
if ldd "$calc" | grep -E "$drawing" >&2; then
  echo "quorvex-calc loads the libraries above at its start" >&2
  failed=1
fi
# The module is what brings them.
for lib in libQt6Gui libQt6Widgets libQt6Charts libQt6Svg libQt6PrintSupport; do
  readelf -d "$module" | grep -q "(NEEDED).*\[$lib\.so" || { echo "the pictures' module does not link $lib" >&2; failed=1; }
done

# What the dynamic loader opened in a run: the module and Qt Gui only for a run that draws.
fields=(--occupanti 2 --t-esterna 30 --ur-esterna 60 --u-medio 0.5 --sup-disp 100 --rad-sol 300 --altre-fonti 0)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
loaded() {  # ARGS...: the objects the run opened, one a line
  LD_DEBUG=files "$calc" "$@" 2>&1 >/dev/null | sed -n 's/.*file=\([^ ]*\) .*\[0\];  \(needed\|dynamically loaded\) by.*/\1/p' | sort -u
}
for run in "--help" "--version" "${fields[*]}" "${fields[*]} --results $work/r.json --ops $work/ops.txt"; do
  # shellcheck disable=SC2086 # the run's words
  objects=$(loaded $run)
  grep -q 'libQt6Core' <<<"$objects" || { echo "LD_DEBUG lists no Qt Core for: $run" >&2; failed=1; }
  if grep -E "quorvex-pictures|$drawing" <<<"$objects" >&2; then
    echo "a run without pictures loads the objects above: $run" >&2
    failed=1
  fi
done
objects=$(loaded "${fields[@]}" --png "$work/chart.png")
for o in quorvex-pictures libQt6Gui; do
  grep -q "$o" <<<"$objects" || { echo "a run with --png does not load $o" >&2; failed=1; }
done
exit "$failed"
