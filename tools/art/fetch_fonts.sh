#!/usr/bin/env bash
# Fetches the embedded typefaces from their OFL-licensed npm packages and stores them under the
# file names the plug-in's resource table uses. Run it only to refresh the fonts; the results are
# committed, so a normal build never needs the network.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
dest="$root/src/resources/fonts"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cd "$work"
npm pack --silent @expo-google-fonts/fredoka@0.4.1 @expo-google-fonts/sofia-sans@0.4.3 >/dev/null
mkdir fredoka sofia
tar xzf expo-google-fonts-fredoka-0.4.1.tgz -C fredoka
tar xzf expo-google-fonts-sofia-sans-0.4.3.tgz -C sofia

mkdir -p "$dest"
# The npm package ships static instances only; its Light instance is the default instance of the
# variable Fredoka face, which is the face the editor asks for.
cp fredoka/package/300Light/Fredoka_300Light.ttf "$dest/Fredoka.ttf"
cp sofia/package/300Light/SofiaSans_300Light.ttf "$dest/SofiaSans-Light.ttf"
cp sofia/package/400Regular/SofiaSans_400Regular.ttf "$dest/SofiaSans-Regular.ttf"
cp sofia/package/700Bold/SofiaSans_700Bold.ttf "$dest/SofiaSans-Bold.ttf"
cp fredoka/package/LICENSE_FONT "$dest/Fredoka-OFL.txt"
cp sofia/package/LICENSE_FONT "$dest/SofiaSans-OFL.txt"
