#!/usr/bin/env bash
# The launcher and the AppStream metainfo pass their validators (AppStream's with its pedantic hints shown,
# any issue above them a failure), the metainfo's launchable is the launcher's file name, and its newest
# release is this version with its date.
#   check_metadata.sh DESKTOP_FILE METAINFO_FILE VERSION DATE
set -euo pipefail
desktop=$1 metainfo=$2 version=$3 date=$4

desktop-file-validate "$desktop"
appstreamcli validate --pedantic --strict --no-net "$metainfo"

launchable=$(grep -o '<launchable type="desktop-id">[^<]*</launchable>' "$metainfo" | sed 's/<[^>]*>//g')
[ "$launchable" = "$(basename "$desktop")" ] ||
  { echo "$metainfo launches '$launchable', the launcher is $(basename "$desktop")" >&2; exit 1; }
grep -q '<content_rating type="oars-1.1"' "$metainfo" || { echo "$metainfo has no OARS content rating" >&2; exit 1; }

release=$(grep -o '<release [^>]*>' "$metainfo" | head -n 1)
case "$release" in
  *"version=\"$version\""*"date=\"$date\""*) ;;
  *)
    echo "newest release in $metainfo is '$release', expected version $version dated $date" >&2
    exit 1
    ;;
esac

# The launcher starts the installed program by its name and shows the installed icon.
grep -qx 'Exec=quorvex' "$desktop" || { echo "$desktop does not run quorvex" >&2; exit 1; }
grep -qx 'Icon=quorvex' "$desktop" || { echo "$desktop does not name the quorvex icon" >&2; exit 1; }
for key in 'Name' 'Name\[it\]' 'Comment' 'Comment\[it\]'; do
  grep -q "^$key=." "$desktop" || { echo "$desktop has no $key" >&2; exit 1; }
done
echo "launcher and metainfo valid"
