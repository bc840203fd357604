#!/usr/bin/env bash
# Installs what the optional Ardour host check needs on top of scripts/setup.sh: Debian's Ardour
# (with its headless Lua session tool), JACK with its dummy driver for the window flow, and
# xdotool for real X input. CI does not run this check, so scripts/setup.sh leaves these out.
# Idempotent: packages already present are not fetched again.
set -euo pipefail

packages=(ardour jackd2 xdotool gdb xvfb xauth openbox x11-utils x11-apps imagemagick)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "ardour-check setup: missing packages (${missing[*]}); run this script as root" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
# jackd2 asks whether to enable real-time scheduling; the check runs without it.
echo "jackd2 jackd/tweak_rt_limits boolean false" | debconf-set-selections
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
