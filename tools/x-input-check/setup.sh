#!/usr/bin/env bash
# Installs what the optional real-input check needs on top of scripts/setup.sh (which brings the
# display server and the window manager): xdotool for real X input and ImageMagick to take and
# compare pictures of the screen. CI does not run this check, so scripts/setup.sh leaves these
# out. Idempotent: packages already present are not fetched again.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR/../.. source=scripts/install-packages.sh
. "$(dirname "$0")/../../scripts/install-packages.sh"

packages=(xdotool imagemagick x11-utils)

install_missing_packages "x-input-check setup" "${packages[@]}"
