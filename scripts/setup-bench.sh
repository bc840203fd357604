#!/usr/bin/env bash
# Installs what the benchmarks need beyond scripts/setup.sh: the MIDI synthesiser and the General
# MIDI soundfont with which bench_StretcherQualityBench renders its instrument phrases. Kept apart
# because the soundfont is large and CI runs no benchmark. Idempotent.
set -euo pipefail

bash "$(dirname "$0")/setup.sh"

packages=(fluidsynth fluid-soundfont-gm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "setup-bench: missing packages (${missing[*]}); run this script as root" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
