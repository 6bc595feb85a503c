#!/usr/bin/env bash
# Builds the .deb from the build tree in a temporary folder and checks what it holds and what it depends on,
# that lintian finds neither error nor warning in it, and that the installed tree passes AppStream's check.
#   check_deb.sh CPACK CPACK_CONFIG APP_ID
set -euo pipefail
cpack=$1 config=$2 app_id=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cpack" -G DEB --config "$config" -B "$work" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  exit 1
}
shopt -s nullglob
debs=("$work"/quorvex_*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "expected one quorvex_*.deb in $work, found ${#debs[@]}" >&2; ls -l "$work" >&2; exit 1; }
deb=${debs[0]}
echo "built $(basename "$deb")"

contents=$(dpkg-deb --contents "$deb" | awk '{print $NF}' | sed 's|^\./|/|')
failed=0
for path in \
  /usr/bin/quorvex \
  /usr/bin/quorvex-calc \
  "/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/quorvex/quorvex-pictures.so" \
  "/usr/share/applications/$app_id.desktop" \
  /usr/share/icons/hicolor/scalable/apps/quorvex.svg \
  "/usr/share/metainfo/$app_id.metainfo.xml" \
  /usr/share/man/man1/quorvex.1.gz \
  /usr/share/man/man1/quorvex-calc.1.gz \
  /usr/share/doc/quorvex/changelog.gz \
  /usr/share/doc/quorvex/copyright \
  /usr/share/quorvex/scripts/quorvex-slurm.sh \
  /usr/share/quorvex/scripts/quorvex-parallel.sh \
  /usr/share/quorvex/scripts/quorvex-k8s-job.yaml; do
  grep -qx -- "$path" <<<"$contents" || { echo "missing from the package: $path" >&2; failed=1; }
done

[ "$(dpkg-deb --field "$deb" Package)" = quorvex ] || { echo "package name is not quorvex" >&2; failed=1; }
depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
# The programs link Qt Core, Gui, Widgets, Svg (whose package also holds the SVG icon plugin), Print
# Support and Charts (the pictures of a year), and load the fallback font and Qt's Italian texts: each package
# must be named.
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 fonts-dejavu-extra qt6-translations-l10n libqt6printsupport6 libqt6charts6; do
  grep -qE "(^|, )$lib([ ,(]|$)" <<<"$depends" || { echo "Depends does not name $lib" >&2; failed=1; }
done

# The binaries inside are the executables of this machine's architecture, not placeholders.
mkdir "$work/root"
dpkg-deb --extract "$deb" "$work/root"
for bin in quorvex quorvex-calc; do
  file -b "$work/root/usr/bin/$bin" | grep -q '^ELF .* executable' ||
    file -b "$work/root/usr/bin/$bin" | grep -q '^ELF .* pie executable' ||
    { echo "/usr/bin/$bin in the package is not an ELF executable" >&2; failed=1; }
done
# The packaged programs run, without a display: their --version is this package's version.
version=$(dpkg-deb --field "$deb" Version)
for bin in quorvex quorvex-calc; do
  [ "$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$work/root/usr/bin/$bin" --version)" = "$bin $version" ] ||
    { echo "packaged $bin --version does not say $version" >&2; failed=1; }
done

# The packaged quorvex-calc finds its pictures' module where the package put it: a PNG is drawn.
if ! "$work/root/usr/bin/quorvex-calc" --occupanti 2 --t-esterna 30 --ur-esterna 60 --u-medio 0.5 --sup-disp 100 \
  --rad-sol 300 --altre-fonti 0 --png "$work/chart.png" >/dev/null 2>"$work/png.log" ||
  [ "$(head -c 8 "$work/chart.png" | od -An -tx1 | tr -d ' ')" != 89504e470d0a1a0a ]; then
  echo "the packaged quorvex-calc writes no PNG:" >&2
  cat "$work/png.log" >&2
  failed=1
fi

# The installed tree as AppStream sees it: the metainfo, and the launcher it names.
appstreamcli validate-tree --pedantic --strict --no-net "$work/root" || { echo "appstreamcli validate-tree fails" >&2; failed=1; }

# lintian: no error and no warning (informational notes and pedantic hints are not faults).
if ! lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1; then
  echo "lintian on $(basename "$deb"):" >&2
  cat "$work/lintian.log" >&2
  failed=1
fi
exit "$failed"
