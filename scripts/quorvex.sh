#!/usr/bin/env bash
# Installs what is missing (Debian packages), builds, and runs the program or its tests.
#
#   scripts/quorvex.sh install   install the missing packages only
#   scripts/quorvex.sh build     install, then build (build/)
#   scripts/quorvex.sh run       install, build, start the program
#   scripts/quorvex.sh test      install, build, run every test
#
# Idempotent: when everything is installed and built, it only checks and rebuilds what changed.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${QUORVEX_BUILD_DIR:-$root/build}
jobs=$(nproc 2>/dev/null || echo 2)

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-svg-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core fonts-dejavu-extra
  dpkg-dev file desktop-file-utils appstream groff-base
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

build() {
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build_dir" -j "$jobs"
}

run_tests() {
  # Qt tests use the offscreen platform (set by CTest), so no display is needed.
  ctest --test-dir "$build_dir" --output-on-failure -j "$jobs"
}

case "${1:-}" in
  install) install_missing ;;
  build) install_missing; build ;;
  run) install_missing; build; exec "$build_dir/src/quorvex" ;;
  test) install_missing; build; run_tests ;;
  *)
    echo "usage: $0 install|build|run|test" >&2
    exit 2
    ;;
esac
