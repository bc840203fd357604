#!/usr/bin/env bash
# Copies the built VST3 and LV2 bundles into the current user's plug-in folders (~/.vst3 and
# ~/.lv2, where Linux hosts look without being told), or removes them again:
#   scripts/install-bundles.sh              install (after scripts/run.sh or scripts/test.sh)
#   scripts/install-bundles.sh --uninstall  remove what an install put there
# LOWTIDE_BUILD_DIR names the build folder, as for the other scripts.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${LOWTIDE_BUILD_DIR:-build}
artefacts=$build_dir/VeltruneLowtide_artefacts/RelWithDebInfo
bundles=("VST3/Veltrune Lowtide.vst3" "LV2/Veltrune Lowtide.lv2")
destinations=("$HOME/.vst3" "$HOME/.lv2")

case ${1:-} in
  "")
    for i in "${!bundles[@]}"; do
      if [ ! -d "$artefacts/${bundles[$i]}" ]; then
        echo "install-bundles: $artefacts/${bundles[$i]} is missing; build first (bash scripts/run.sh)" >&2
        exit 1
      fi
    done
    for i in "${!bundles[@]}"; do
      name=$(basename "${bundles[$i]}")
      mkdir -p "${destinations[$i]}"
      # A bundle left from an older build may hold files this one no longer has.
      rm -rf "${destinations[$i]:?}/$name"
      cp -R "$artefacts/${bundles[$i]}" "${destinations[$i]}/"
      echo "installed ${destinations[$i]}/$name"
    done
    ;;
  --uninstall)
    for i in "${!bundles[@]}"; do
      target=${destinations[$i]}/$(basename "${bundles[$i]}")
      if [ -e "$target" ]; then
        rm -rf "$target"
        echo "removed $target"
      else
        echo "not installed: $target"
      fi
    done
    ;;
  *)
    echo "usage: $0 [--uninstall]" >&2
    exit 2
    ;;
esac
