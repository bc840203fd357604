#!/usr/bin/env bash
# Installs every Debian package the build and the tests need (scripts/setup-bench.sh adds what
# running the benchmarks needs, tools/art/setup.sh what redrawing the art needs).
# Idempotent: packages already present are not fetched again.
set -euo pipefail
# shellcheck source=scripts/install-packages.sh
. "$(dirname "$0")/install-packages.sh"

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  juce-modules-source
  libasound2-dev libcurl4-gnutls-dev libfreetype-dev
  libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev
  libpng-dev libjpeg-dev zlib1g-dev libexpat1-dev
  lv2-dev lilv-utils sordi
  libfftw3-dev librubberband-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb openbox x11-utils espeak-ng
)

install_missing_packages setup "${packages[@]}"
