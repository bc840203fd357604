#!/usr/bin/env bash
# Installs what the optional real-input check needs on top of scripts/setup.sh (which brings the
# display server and the window manager): xdotool for real X input and ImageMagick to take and
# compare pictures of the screen. CI does not run this check, so scripts/setup.sh leaves these
# out. Idempotent: packages already present are not fetched again.
set -euo pipefail

packages=(xdotool imagemagick x11-utils)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "x-input-check setup: missing packages (${missing[*]}); run this script as root" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
