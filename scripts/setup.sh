#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the benchmarks and the tools need.
# Idempotent: packages already present are not fetched again.
set -euo pipefail
# shellcheck source=scripts/install-packages.sh
. "$(dirname "$0")/install-packages.sh"

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  juce-modules-source juce-tools
  libasound2-dev libjack-jackd2-dev libcurl4-gnutls-dev libfreetype-dev libfontconfig1-dev
  libgl-dev libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev
  libpng-dev libjpeg-dev zlib1g-dev libexpat1-dev
  lv2-dev lilv-utils sordi
  libfftw3-dev librubberband-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth openbox x11-utils sox espeak-ng
  python3-fonttools librsvg2-bin
)

install_missing_packages setup "${packages[@]}"
