#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Safe to run again: packages already present are left alone.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config clang-format
  # fuzz targets (scripts/fuzz.sh): clang with its libFuzzer runtime
  clang libclang-rt-14-dev
  # engine libraries
  libsdl2-dev libfreetype-dev libfontconfig-dev libogg-dev libvorbis-dev
  rapidjson-dev libimgui-dev libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  # data used at build time
  unicode-data
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xdotool x11-apps x11-utils x11-xserver-utils fonts-ipafont-gothic ffmpeg vorbis-tools openbox
  # a Wayland compositor (the end of a Wayland display)
  weston
  # a second face for characters the Japanese one lacks (the menu strip test)
  fonts-dejavu-core
  # the faces of the Chinese languages (Simplified and Traditional; Japanese too)
  fonts-noto-cjk
  # the start-up and rest benchmark (bench/startup_rest.py)
  python3
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: run as root to install: ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
