#!/usr/bin/env bash
# The launcher and the AppStream metainfo pass their validators, and the metainfo's newest release is this
# version with its date.
#   check_metadata.sh DESKTOP_FILE METAINFO_FILE VERSION DATE
set -euo pipefail
desktop=$1 metainfo=$2 version=$3 date=$4

desktop-file-validate "$desktop"
appstreamcli validate --no-net "$metainfo"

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
