#!/usr/bin/env bash
# The window program's command line: --help and --version answer without a display (nothing in the
# environment names one) and open no window; an unknown option or an argument is a usage error; a help
# that cannot be written says why.
#   check_window_cli.sh QUORVEX VERSION
set -euo pipefail
quorvex=$1 version=$2

failed=0
# Each case: arguments | display ("none", or a Qt platform) | expected status | a line the output must hold.
while IFS='|' read -r args display expected line; do
  if [ "$display" = none ]; then
    run=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
  else
    run=(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM="$display")
  fi
  status=0
  # shellcheck disable=SC2086  # the arguments of a case are words
  output=$(timeout 20 "${run[@]}" "$quorvex" $args 2>&1) || status=$?
  if [ "$status" != "$expected" ] || ! grep -qxF -- "$line" <<<"$output"; then
    echo "quorvex $args (display: $display): status $status, expected $expected with the line '$line':" >&2
    echo "$output" >&2
    failed=1
  fi
done <<CASES
--help|none|0|Options:
-h|none|0|Exit status:
--help|none|0|    quorvex room.csv
--help|none|0|    quorvex --design office.json by-hand.csv
--help|none|0|  Aperture (orientamento=m²)       the room's solar apertures, for a year:
--help|none|0|runs a year of hours: "Anno tipo da file meteo..." asks for an EnergyPlus
--version|none|0|quorvex $version
-v|none|0|quorvex $version
-platform xcb --help|none|0|Options:
--bogus|offscreen|2|quorvex: Unknown option 'bogus'.
a.csv b.csv|offscreen|2|quorvex: one room file at most
|none|1|quorvex: no display to open the windows on (DISPLAY and WAYLAND_DISPLAY are not set); start it in a graphical session, or use quorvex-calc
CASES

for args in --help --version; do
  status=0
  message=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$quorvex" $args 2>&1 >/dev/full) || status=$?
  [ "$status" = 1 ] && [ "$message" = "quorvex: cannot write to standard output: No space left on device" ] ||
    { echo "quorvex $args to a full disk: status $status, message '$message'" >&2; failed=1; }
done
# A standard output that was closed fails as one: the text does not vanish into the /dev/null that the
# start-up puts on the free descriptor.
for args in --help --version; do
  status=0
  message=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$quorvex" $args 2>&1 >&-) || status=$?
  [ "$status" = 1 ] && [ "$message" = "quorvex: cannot write to standard output: Bad file descriptor" ] ||
    { echo "quorvex $args to a closed standard output: status $status, message '$message'" >&2; failed=1; }
done
[ "$failed" -eq 0 ] || exit 1
echo "window command line as documented"
