#!/usr/bin/env bash
# Installs what redrawing the art with tools/art/generate.py needs on top of scripts/setup.sh:
# fontTools to read the typefaces' outlines and rsvg-convert to rasterise the two PNGs. The art
# is committed, so neither the build nor CI needs these. Idempotent: packages already present are
# not fetched again.
set -euo pipefail
# shellcheck source=scripts/install-packages.sh
. "$(dirname "$0")/../../scripts/install-packages.sh"

packages=(python3 python3-fonttools librsvg2-bin)

install_missing_packages "art setup" "${packages[@]}"
