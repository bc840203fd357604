#!/usr/bin/env bash
# Rebuilds the snapshot tool and rewrites the committed editor pictures in docs/screens/.
#   scripts/snapshots.sh [page…]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${LOWTIDE_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target lowtide-snapshot
mkdir -p docs/screens
# Some views (alert windows) lay themselves out against a display, so the tool gets one.
scripts/with-display.sh "$build_dir/bin/lowtide-snapshot" docs/screens "$@"
