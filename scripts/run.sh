#!/usr/bin/env bash
# Sets up the machine, builds the plug-in and starts the stand-alone application.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

build_dir=${LOWTIDE_BUILD_DIR:-build}
CCACHE_BASEDIR=$(pwd)
export CCACHE_BASEDIR CCACHE_NOHASHDIR=1

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build_dir" -j "$(nproc)" --target VeltruneLowtide_Standalone

exec "$build_dir/VeltruneLowtide_artefacts/RelWithDebInfo/Standalone/Veltrune Lowtide" "$@"
