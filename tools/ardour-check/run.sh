#!/usr/bin/env bash
# Optional host check with Debian's Ardour 7 (not part of CI). Needs the packages of
# tools/ardour-check/setup.sh and the built VST3 and LV2 bundles.
#
#   tools/ardour-check/run.sh [--host plain|generic|mended] [--gui ROUNDS] [--host-repro ROUNDS]
#
# First simd-spill calls Ardour's AVX-512F buffer routines directly and reports the floats they
# store past their buffers. Where they do (Ardour 7.3 on a processor with AVX-512F), Ardour
# corrupts its own heap now and then: its headless exports on the dummy backend crash with no
# plug-in at all, and its latency compensation crashes after any plug-in's latency drops. Every
# Ardour below therefore runs as one of these hosts, named on every line it reports:
#   plain    Ardour as installed, with the buffer routines it picks for this processor
#   generic  Ardour as installed, told to leave its processor-specific routines alone: its own
#            -O (--no-hw-optimizations) for the window, ARDOUR_FPU_FLAGS=0 for ardour7-lua,
#            which has no such option (the default where the routines spill)
#   mended   a PATCHED Ardour: simd-probe preloaded, doing each spilling call without the
#            spill; what no user runs
#
# Headless, with ardour7-lua on the dummy backend: a session whose take is replaced by a click
# every 50 ms from 0 s; for VST3 and LV2 at Speed 0 and -12 the plug-in is inserted, Speed set,
# the session range exported, and the clicks measured (first at 0 ms, tenth at its input time
# times the slowing, both formats within a block of each other); the -12 sessions are reopened
# and exported again. An Ardour that exits with a failure there fails the check.
#
# With --gui, the window flow of gui-flow.sh runs ROUNDS times for the VST3 and for the LV2 on
# JACK's dummy driver under a private display; every round must be clean.
# With --host-repro, the same flow runs ROUNDS times with Ardour's own Lua plug-in "Latency
# Step" instead of ours, its latency dropped from 8158 to 7860 samples and left running for
# 20 s: first on the plain host (where the routines spill, an abort there is the host's fault
# reproduced, reported and not counted), then, when the chosen host is another, ROUNDS times on
# that one, where every round must be clean.
# Prints "check:" lines, one for every round; exit status 1 when anything the check claims
# fails, 2 when it cannot run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${LOWTIDE_BUILD_DIR:-build}
case $build in /*) ;; *) build="$root/$build" ;; esac
gui_rounds=0 repro_rounds=0 host=""
usage() { echo "usage: $0 [--host plain|generic|mended] [--gui ROUNDS] [--host-repro ROUNDS]" >&2; exit 2; }
while [ $# -gt 0 ]; do
  case $1 in
    --gui) gui_rounds=${2:?rounds}; shift 2 ;;
    --host-repro) repro_rounds=${2:?rounds}; shift 2 ;;
    --host) host=${2:?host}; shift 2 ;;
    *) usage ;;
  esac
done
case $host in ""|plain|generic|mended) ;; *) usage ;; esac

for tool in ardour7-lua ardour jackd xdotool cc; do
  command -v "$tool" >/dev/null || { echo "ardour-check: $tool missing; run tools/ardour-check/setup.sh as root" >&2; exit 2; }
done
artefacts="$build/VeltruneLowtide_artefacts/RelWithDebInfo"
vst3="$artefacts/VST3/Veltrune Lowtide.vst3"
lv2="$artefacts/LV2/Veltrune Lowtide.lv2"
if [ ! -d "$vst3" ] || [ ! -d "$lv2" ]; then
  echo "ardour-check: build the VST3 and LV2 bundles first ($artefacts)" >&2
  exit 2
fi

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

cc -O1 -rdynamic -o "$work/simd-spill" "$here/simd-spill.c" -ldl
cc -O1 -shared -fPIC -o "$work/simd-probe.so" "$here/simd-probe.c" -ldl -lpthread
spill_status=0
LD_LIBRARY_PATH=/usr/lib/ardour7 "$work/simd-spill" || spill_status=$?
case $spill_status in
  0|2) host_spills=0 ;;
  1) host_spills=1 ;;
  *) echo "check: simd-spill failed with status $spill_status" >&2; exit 2 ;;
esac
host=${host:-$([ "$host_spills" -eq 1 ] && echo generic || echo plain)}

host_label() { # MODE
  case $1 in
    plain) if [ "$host_spills" -eq 1 ]; then
             echo "plain Ardour, unpatched, with its AVX-512F routines that spill on this machine"
           else
             echo "plain Ardour, unpatched"
           fi ;;
    generic) echo "Ardour unpatched, its processor-specific routines off (-O / ARDOUR_FPU_FLAGS=0)" ;;
    mended) echo "PATCHED Ardour: simd-probe mends its spilling AVX-512F calls" ;;
  esac
}
echo "check: host: $(host_label "$host")"

# ardour7-lua as the chosen host: session.lua's "check:" lines are printed, and an Ardour that
# does not exit with status 0 is reported and fails the action.
lua_runs=0
lua() { # ACTION ARGS…
  local log status=0
  lua_runs=$((lua_runs + 1))
  log="$work/lua-$lua_runs-$1.log"
  case $host in
    plain) HOME=$home DISPLAY=$no_display ardour7-lua "$here/session.lua" -- "$@" >"$log" 2>&1 || status=$? ;;
    generic) HOME=$home DISPLAY=$no_display ARDOUR_FPU_FLAGS=0 ardour7-lua "$here/session.lua" -- "$@" >"$log" 2>&1 || status=$? ;;
    mended) HOME=$home DISPLAY=$no_display LD_PRELOAD="$work/simd-probe.so" SIMD_PROBE=mend \
              SIMD_PROBE_LOG="$work/simd-probe.log" ardour7-lua "$here/session.lua" -- "$@" >"$log" 2>&1 || status=$? ;;
  esac
  grep '^check:' "$log" || echo "check: headless $1 printed no results"
  if [ "$status" -ne 0 ]; then
    echo "check: headless $1 on $host host: Ardour exited with status $status (log: $log)"
    return 1
  fi
}

# Ardour reads VST3 plug-ins from its scan cache, which its scanner writes.
HOME=$home DISPLAY=$no_display LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f -q "$home/.vst3/Veltrune Lowtide.vst3"

failures=0
take="$work/take"
lua record "$take" take 4 || { echo "check: no take recorded; nothing else can run"; exit 1; }
for file in "$take"/interchange/take/audiofiles/*.wav; do
  /usr/bin/python3 "$here/clicks.py" make "$work/clicks.wav" --like "$file"
  cp "$work/clicks.wav" "$file"
done
rm -rf "$take/peaks"/*

for speed in 0 -12; do
  for format in VST3 LV2; do
    session="$work/$format$speed"
    cp -a "$take" "$session"
    lua export "$session" take "$format" "$speed" "$work/$format$speed.wav" || failures=$((failures + 1))
  done
  /usr/bin/python3 "$here/clicks.py" judge "$speed" "$work/VST3$speed.wav" "$work/LV2$speed.wav" || failures=$((failures + 1))
done
for format in VST3 LV2; do
  echo "check: $format reopened at Speed -12"
  lua reopen "$work/$format-12" take "$work/$format-12-reopened.wav" || failures=$((failures + 1))
done
/usr/bin/python3 "$here/clicks.py" judge -12 "$work/VST3-12-reopened.wav" "$work/LV2-12-reopened.wav" || failures=$((failures + 1))


# Runs the window flow ROUNDS times on HOST and tallies its outcomes. With CLAIM "clean" every
# round that is not clean fails the check; with "may-abort" (the host's own fault being
# reproduced) aborted rounds are reported only, and a round whose flow broke still fails it.
window_flow() { # LABEL HOST CLAIM SESSION ROUNDS OUT, with the environment gui-flow.sh reads
  local label=$1 mode=$2 claim=$3 session=$4 rounds=$5 out=$6 status=0
  mkdir -p "$out"
  : > "$out/outcomes"
  local preload=${ARDOUR_PRELOAD:-} options=${ARDOUR_OPTIONS:-}
  case $mode in
    generic) options="-O${options:+ $options}" ;;
    mended) preload="$work/simd-probe.so${preload:+ $preload}" ;;
  esac
  echo "check: $label: $rounds rounds on $(host_label "$mode")"
  ARDOUR_PRELOAD=$preload ARDOUR_OPTIONS=$options SIMD_PROBE=mend SIMD_PROBE_LOG="$work/simd-probe.log" \
    "$root/scripts/with-display.sh" --screen 1600x1000 "$here/gui-flow.sh" "$session" take "$home" "$rounds" "$out" \
    | sed "s/^check: gui /check: $label ($mode host): /" || status=$?
  local clean aborted failed ran
  clean=$(grep -c '^clean$' "$out/outcomes" || test $? -eq 1)
  aborted=$(grep -c '^aborted$' "$out/outcomes" || test $? -eq 1)
  failed=$(grep -c '^failed$' "$out/outcomes" || test $? -eq 1)
  ran=$((clean + aborted + failed))
  echo "check: $label ($mode host): $ran of $rounds rounds ran: $clean clean, $aborted aborted, $failed failed (flow status $status)"
  local bad=$((rounds - ran + failed))
  if [ "$claim" = clean ]; then
    bad=$((bad + aborted))
  elif [ "$aborted" -gt 0 ]; then
    echo "check: $label: the host's own abort reproduced in $aborted of $rounds rounds, without a plug-in of ours"
  fi
  if [ "$bad" -gt 0 ]; then
    echo "check: $label ($mode host): FAILED in $bad of $rounds rounds"
    failures=$((failures + bad))
  fi
}

if [ "$gui_rounds" -gt 0 ]; then
  for format in VST3 LV2; do
    window_flow "window flow $format" "$host" clean "$work/$format-12" "$gui_rounds" "$work/gui-$format"
  done
fi

if [ "$repro_rounds" -gt 0 ]; then
  cp -a "$take" "$work/latency-step"
  if lua latency-step "$work/latency-step" take 8158; then
    # The generic window's Latency control sits at 217, 77 in that window.
    export PLUGIN_WINDOW="Latency Step" EDIT_POINT="217 77" EDIT_VALUE=7860 HOLD=20
    repro_claim=clean
    [ "$host_spills" -eq 1 ] && repro_claim=may-abort
    window_flow "host reproduction" plain "$repro_claim" "$work/latency-step" "$repro_rounds" "$work/repro-plain"
    if [ "$host" != plain ]; then
      window_flow "host reproduction" "$host" clean "$work/latency-step" "$repro_rounds" "$work/repro-$host"
    fi
  else
    failures=$((failures + 1))
  fi
fi

echo "check: $failures failed"
[ "$failures" -eq 0 ]
