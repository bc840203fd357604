#!/usr/bin/env bash
# Installs what running the benchmarks needs beyond scripts/setup.sh: the MIDI synthesiser and the
# General MIDI soundfont with which bench_StretcherQualityBench renders its instrument phrases, and
# sox, which moves their pitch. Kept apart because the soundfont is large and CI runs no benchmark.
# Idempotent.
set -euo pipefail
# shellcheck source=scripts/install-packages.sh
. "$(dirname "$0")/install-packages.sh"

bash "$(dirname "$0")/setup.sh"

packages=(fluidsynth fluid-soundfont-gm sox)

install_missing_packages setup-bench "${packages[@]}"
