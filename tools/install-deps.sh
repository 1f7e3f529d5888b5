#!/usr/bin/env bash
# Installs the Debian packages Tarvel builds, runs and tests with; installs only what is missing,
# so it is cheap to call before every build.
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache pkg-config lld
  qt6-base-dev libqt6opengl6-dev libgl-dev libglu1-mesa-dev
  libpng-dev libjpeg62-turbo-dev libtiff-dev zlib1g-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-dejavu-core xdotool imagemagick
  clang libclang-rt-14-dev
  python3 python3-numpy python3-pil python3-tifffile python3-pydicom python3-scipy python3-opencv
  libtiff-tools dcmtk libimage-exiftool-perl
  locales
  elastix
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# A decimal-comma locale, so the tests can show that number text in files ignores the locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
