#!/usr/bin/env bash
# Installs what the optional Ardour host check needs on top of scripts/setup.sh: Debian's Ardour
# (with its headless Lua session tool), JACK with its dummy driver for the window flow, and
# xdotool for real X input. CI does not run this check, so scripts/setup.sh leaves these out.
# Idempotent: packages already present are not fetched again.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR/../.. source=scripts/install-packages.sh
. "$(dirname "$0")/../../scripts/install-packages.sh"

packages=(ardour jackd2 xdotool gdb xvfb xauth openbox x11-utils x11-apps imagemagick)

# jackd2 asks whether to enable real-time scheduling; the check runs without it.
if [ "$(id -u)" -eq 0 ]; then
  echo "jackd2 jackd/tweak_rt_limits boolean false" | debconf-set-selections
fi
install_missing_packages "ardour-check setup" "${packages[@]}"
