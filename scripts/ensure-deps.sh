#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
# Runs apt-get update once, and only when something has to be installed.
# `scripts/ensure-deps.sh wine` also installs what the cross presets (win64, win32)
# and the Wine stage need.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  zlib1g-dev libsqlite3-dev libfreetype-dev libpng-dev librsvg2-dev libsdl2-dev
  nlohmann-json3-dev libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev libpixman-1-dev
  fonts-dejavu-core xvfb xauth
  clang libclang-rt-14-dev
  # windres compiles the module's resource script; it preprocesses with mingw's gcc
  binutils-mingw-w64-x86-64 gcc-mingw-w64-x86-64-posix
  # the bench scripts count instructions with callgrind
  valgrind
)
if [ "${1:-}" = "wine" ]; then
  packages+=(
    g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64-i686 libz-mingw-w64-dev
    wine wine64
  )
fi

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
  sudo=sudo
fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
