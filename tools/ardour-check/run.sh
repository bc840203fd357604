#!/usr/bin/env bash
# Optional host check with Debian's Ardour 7 (not part of CI). Needs the packages of
# tools/ardour-check/setup.sh and the built VST3 and LV2 bundles.
#
#   tools/ardour-check/run.sh [--gui ROUNDS]
#
# Headless, with ardour7-lua on the dummy backend: a session whose take is replaced by a click
# every 50 ms from 0 s; for VST3 and LV2 at Speed 0 and -12 the plug-in is inserted, Speed set,
# the session range exported, and the clicks measured (first at 0 ms, tenth at its input time
# times the slowing, both formats within a block of each other); the -12 sessions are reopened
# and exported again. With --gui, the window flow of gui-flow.sh runs ROUNDS times on JACK's
# dummy driver under a private display. Prints "check:" lines; exit status 1 when a check fails.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${LOWTIDE_BUILD_DIR:-build}
case $build in /*) ;; *) build="$root/$build" ;; esac
gui_rounds=0
[ "${1:-}" = "--gui" ] && gui_rounds=${2:?rounds}

for tool in ardour7-lua ardour jackd xdotool; do
  command -v "$tool" >/dev/null || { echo "ardour-check: $tool missing; run tools/ardour-check/setup.sh as root" >&2; exit 2; }
done
artefacts="$build/VeltruneLowtide_artefacts/RelWithDebInfo"
vst3="$artefacts/VST3/Veltrune Lowtide.vst3"
lv2="$artefacts/LV2/Veltrune Lowtide.lv2"
[ -d "$vst3" ] && [ -d "$lv2" ] || { echo "ardour-check: build the VST3 and LV2 bundles first ($artefacts)" >&2; exit 2; }

work=$(mktemp -d /tmp/lowtide-ardour-check.XXXXXX)
echo "check: work folder $work"
home="$work/home"
mkdir -p "$home/.vst3" "$home/.lv2" "$home/.config/ardour7/export"
ln -s "$vst3" "$home/.vst3/"
ln -s "$lv2" "$home/.lv2/"
cat > "$home/.config/ardour7/config" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="plugin-path-vst3" value="$home/.vst3"/>
  </Config>
</Ardour>
EOF
# Ardour's "WAV @ session-rate" preset with the stock 32-bit float WAV format: no dither.
cat > "$home/.config/ardour7/export/lowtide-check.preset" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="d6c1e6f2-8a44-4a3c-9d0e-4c7f3b1a5e10" name="Lowtide check: WAV float">
  <ExportFormat id="20b4ab09-6452-4cb3-bd66-b921cdbd2942"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="0"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="1"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
EOF

# Without DISPLAY the framework's X code falls back to :0; headless runs get one that is not there.
for n in $(seq 4000 4100); do
  [ -e "/tmp/.X${n}-lock" ] || [ -e "/tmp/.X11-unix/X${n}" ] || { no_display=":$n"; break; }
done
lua() { HOME=$home DISPLAY=$no_display ardour7-lua "$here/session.lua" -- "$@" 2>&1 | grep '^check:' || true; }

# Ardour reads VST3 plug-ins from its scan cache, which its scanner writes.
HOME=$home DISPLAY=$no_display LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f -q "$home/.vst3/Veltrune Lowtide.vst3"

take="$work/take"
lua record "$take" take 4
for file in "$take"/interchange/take/audiofiles/*.wav; do
  /usr/bin/python3 "$here/clicks.py" make "$work/clicks.wav" --like "$file"
  cp "$work/clicks.wav" "$file"
done
rm -rf "$take/peaks"/*

failures=0
for speed in 0 -12; do
  for format in VST3 LV2; do
    session="$work/$format$speed"
    cp -a "$take" "$session"
    lua export "$session" take "$format" "$speed" "$work/$format$speed.wav"
  done
  /usr/bin/python3 "$here/clicks.py" judge "$speed" "$work/VST3$speed.wav" "$work/LV2$speed.wav" || failures=$((failures + 1))
done
for format in VST3 LV2; do
  echo "check: $format reopened at Speed -12"
  lua reopen "$work/$format-12" take "$work/$format-12-reopened.wav"
done
/usr/bin/python3 "$here/clicks.py" judge -12 "$work/VST3-12-reopened.wav" "$work/LV2-12-reopened.wav" || failures=$((failures + 1))

if [ "$gui_rounds" -gt 0 ]; then
  "$root/scripts/with-display.sh" --screen 1600x1000 "$here/gui-flow.sh" "$work/VST3-12" take "$home" "$gui_rounds" "$work/gui" \
    || failures=$((failures + 1))
fi

echo "check: $failures failed"
[ "$failures" -eq 0 ]
