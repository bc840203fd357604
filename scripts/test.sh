#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test suite (GUI tests under Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

build_dir=${LOWTIDE_BUILD_DIR:-build}
CCACHE_BASEDIR=$(pwd)
export CCACHE_BASEDIR CCACHE_NOHASHDIR=1
jobs=$(nproc)

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build_dir" -j "$jobs"

root=$(pwd)
cd "$build_dir"
"$root/scripts/with-display.sh" ctest --output-on-failure -j "$jobs" --timeout 600
