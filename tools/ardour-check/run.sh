#!/usr/bin/env bash
# Optional host check with Debian's Ardour 7 (not part of CI). Needs the packages of
# tools/ardour-check/setup.sh and the built VST3 and LV2 bundles.
#
#   tools/ardour-check/run.sh [--gui ROUNDS] [--host-repro ROUNDS]
#
# Headless, with ardour7-lua on the dummy backend: a session whose take is replaced by a click
# every 50 ms from 0 s; for VST3 and LV2 at Speed 0 and -12 the plug-in is inserted, Speed set,
# the session range exported, and the clicks measured (first at 0 ms, tenth at its input time
# times the slowing, both formats within a block of each other); the -12 sessions are reopened
# and exported again.
#
# simd-spill then calls Ardour's AVX-512F buffer routines directly and reports the floats they
# store past their buffers. Where they do (Ardour 7.3 on a processor with AVX-512F), Ardour's
# latency compensation corrupts its heap after any plug-in's latency drops, and a window flow
# would show that rather than anything of ours: the rounds below then run with simd-probe
# preloaded, doing just those calls without the spill.
#
# With --gui, the window flow of gui-flow.sh runs ROUNDS times for the VST3 and for the LV2 on
# JACK's dummy driver under a private display. With --host-repro, the same flow runs ROUNDS
# times with Ardour's own Lua plug-in "Latency Step" instead of ours, its latency dropped from
# 8158 to 7860 samples and left running for 20 s, and the probe not loaded: the host's fault
# without Lowtide (reported, not counted as a failure).
# Prints "check:" lines; exit status 1 when a check of ours fails.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${LOWTIDE_BUILD_DIR:-build}
case $build in /*) ;; *) build="$root/$build" ;; esac
gui_rounds=0 repro_rounds=0
while [ $# -gt 0 ]; do
  case $1 in
    --gui) gui_rounds=${2:?rounds}; shift 2 ;;
    --host-repro) repro_rounds=${2:?rounds}; shift 2 ;;
    *) echo "usage: $0 [--gui ROUNDS] [--host-repro ROUNDS]" >&2; exit 2 ;;
  esac
done

for tool in ardour7-lua ardour jackd xdotool cc; do
  command -v "$tool" >/dev/null || { echo "ardour-check: $tool missing; run tools/ardour-check/setup.sh as root" >&2; exit 2; }
done
artefacts="$build/VeltruneLowtide_artefacts/RelWithDebInfo"
vst3="$artefacts/VST3/Veltrune Lowtide.vst3"
lv2="$artefacts/LV2/Veltrune Lowtide.lv2"
[ -d "$vst3" ] && [ -d "$lv2" ] || { echo "ardour-check: build the VST3 and LV2 bundles first ($artefacts)" >&2; exit 2; }

work=$(mktemp -d /tmp/lowtide-ardour-check.XXXXXX)
echo "check: work folder $work"
home="$work/home"
mkdir -p "$home/.vst3" "$home/.lv2" "$home/.config/ardour7/export" "$home/.config/ardour7/scripts"
cp "$here/latency-step.lua" "$home/.config/ardour7/scripts/"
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

cc -O1 -rdynamic -o "$work/simd-spill" "$here/simd-spill.c" -ldl
cc -O1 -shared -fPIC -o "$work/simd-probe.so" "$here/simd-probe.c" -ldl -lpthread
spill_status=0
LD_LIBRARY_PATH=/usr/lib/ardour7 "$work/simd-spill" || spill_status=$?
host_spills=$((spill_status == 1))
window_flow() { # SESSION ROUNDS OUT, with the environment gui-flow.sh reads
  "$root/scripts/with-display.sh" --screen 1600x1000 "$here/gui-flow.sh" "$1" take "$home" "$2" "$3"
}

if [ "$gui_rounds" -gt 0 ]; then
  preload=${ARDOUR_PRELOAD:-}
  if [ "$host_spills" -eq 1 ]; then
    echo "check: the window flow runs with simd-probe mending the host's spilling calls (log: $work/simd-probe.log)"
    preload="$work/simd-probe.so${preload:+ $preload}"
  fi
  for format in VST3 LV2; do
    echo "check: window flow, $format"
    ARDOUR_PRELOAD=$preload SIMD_PROBE=mend SIMD_PROBE_LOG="$work/simd-probe.log" \
      window_flow "$work/$format-12" "$gui_rounds" "$work/gui-$format" || failures=$((failures + 1))
  done
fi

if [ "$repro_rounds" -gt 0 ]; then
  cp -a "$take" "$work/latency-step"
  lua latency-step "$work/latency-step" take 8158
  echo "check: host reproduction: Latency Step 8158 -> 7860 samples, no plug-in of ours, no probe"
  # The generic window's Latency control sits at 217, 77 in that window.
  PLUGIN_WINDOW="Latency Step" EDIT_POINT="217 77" EDIT_VALUE=7860 HOLD=20 \
    window_flow "$work/latency-step" "$repro_rounds" "$work/gui-latency-step" || true
fi

echo "check: $failures failed"
[ "$failures" -eq 0 ]
