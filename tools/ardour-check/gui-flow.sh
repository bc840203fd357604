#!/usr/bin/env bash
# The window flow of the Ardour host check, driven with real X input on a private display:
# Ardour's GUI opens a session holding a plug-in, opens the plug-in's window from the mixer strip,
# makes one edit that changes the plug-in's latency, closes the window, saves and quits. Each
# round passes when Ardour exits with status 0 and without a heap or X error.
#
#   gui-flow.sh SESSION_DIR SESSION_NAME HOME_DIR ROUNDS OUT_DIR
#
# SESSION_DIR is copied afresh for every round. HOME_DIR holds the plug-in folders and caches
# (run.sh prepares it). Run under scripts/with-display.sh --screen 1600x1000: the clicks are
# placed for Ardour's windows at that size. Environment:
#   PLUGIN_WINDOW  the plug-in window's title to wait for (default "Veltrune Lowtide")
#   EDIT_POINT     "X Y" inside that window to click (default "262 343", our Speed up arrow;
#                  "634 343" is Pitch up, which leaves the latency alone)
#   EDIT_VALUE     when set, EDIT_POINT is a control of Ardour's generic plug-in window: a
#                  double-click opens its entry and this value is typed in
#   BACKEND        "JACK" (default: a jackd of our own with its dummy driver) or "Dummy"
#                  (Ardour's own dummy backend, which never drops a slow client)
#   ARDOUR_WRAP    a command put in front of Ardour's executable (gdb, valgrind)
#   ARDOUR_PRELOAD put in LD_PRELOAD for Ardour
#   ARDOUR_OPTIONS options for Ardour (-O: none of its processor-specific DSP routines)
#   HOLD           seconds the edited plug-in runs before its window closes (default 2)
#   SLOWDOWN       a whole number that multiplies every wait (default 1; a wrapped Ardour is
#                  many times slower)
set -euo pipefail

session_dir=$1 session_name=$2 home=$3 rounds=$4 out=$5
mkdir -p "$out"
plugin_window=${PLUGIN_WINDOW:-Veltrune Lowtide}
backend=${BACKEND:-JACK}
slowdown=${SLOWDOWN:-1}

pause() { sleep "$(awk "BEGIN { print $1 * $slowdown }")"; }
win() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
# Waits for a window by name. A notice without a title that holds the focus meanwhile (the
# engine I/O notice when the session was last saved on another backend) is answered with Return.
wait_win() {
  for _ in $(seq 1 $((240 * slowdown))); do
    local w active
    w=$(win "$1")
    [ -n "$w" ] && { echo "$w"; return 0; }
    active=$(xdotool getactivewindow 2>/dev/null || true)
    if [ -n "$active" ] && [ -z "$(xdotool getwindowname "$active" 2>/dev/null)" ]; then
      xdotool key --window "$active" Return
    fi
    sleep 0.25
  done
  return 1
}
at() { # window x y: the point x, y inside the window's client area
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + $2)) $((Y + $3))
}
close_window() { # the window manager's close button of the frame around the window
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + WIDTH - 11)) $((Y - 11)) click 1
}

# Ardour starts the backend without asking, shows no first-run or memory-lock dialogs, and
# treats the session's engine as the one it had last.
prepare_home() {
  local config="$home/.config/ardour7"
  mkdir -p "$config"
  touch "$config/.a7"
  cat > "$config/instant.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<instant>
  <no-memory-warning/>
</instant>
XML
  python3 - "$config/config" "$backend" <<'PY'
import re, sys
path, backend = sys.argv[1], sys.argv[2]
name, device = ("JACK", "") if backend == "JACK" else ("None (Dummy)", "Silence")
text = re.sub(r"\s*<AudioMIDISetup>.*?</AudioMIDISetup>", "", open(path).read(), flags=re.S)
text = re.sub(r"\s*<Extra>\s*</Extra>", "", text)
text = text.replace('"hide-dummy-backend" value="1"', '"hide-dummy-backend" value="0"')
state = ('    <AudioMIDISetup>\n      <EngineStates>\n'
         f'        <State backend="{name}" driver="" device="{device}" input-device="{device}" '
         f'output-device="{device}" sample-rate="44100" buffer-size="1024" n-periods="2" '
         'input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" '
         'use-buffered-io="0" midi-option="" lru="1"><MIDIDevices/></State>\n'
         '      </EngineStates>\n    </AudioMIDISetup>\n')
if "</Extra>" in text:
    head, _, tail = text.rpartition("</Extra>")
    text = head + state + "  </Extra>" + tail
else:
    text = text.replace("</Ardour>", "  <Extra>\n" + state + "  </Extra>\n</Ardour>")
open(path, "w").write(text)
PY
}

# Ardour started as /usr/bin/ardour starts it, with ARDOUR_WRAP in front of the executable.
run_ardour() {
  local lib=/usr/lib/ardour7
  HOME=$home LD_PRELOAD=${ARDOUR_PRELOAD:-} GTK_PATH=/etc/ardour7:$lib LD_LIBRARY_PATH=$lib \
    ARDOUR_DATA_PATH=/usr/share/ardour7 ARDOUR_CONFIG_PATH=/etc/ardour7 ARDOUR_DLL_PATH=$lib \
    VAMP_PATH=$lib/vamp UBUNTU_MENUPROXY="" ARDOUR_SELF=ardour \
    ${ARDOUR_WRAP:-} "$(ls "$lib"/ardour-7.*~ds0)" "$@"
}

# Each round gets a JACK server of its own (by a name no other check shares), so that a round
# that ends in a crash leaves nothing behind for the next.
jack_pid=""
start_jack() {
  [ "$backend" = "JACK" ] || return 0
  export JACK_DEFAULT_SERVER="lowtide-check-$$-$1"
  # A wrapped Ardour is slow: JACK waits longer before it drops it as a client that timed out.
  jackd -t $((5000 * slowdown)) -d dummy -r 44100 -p 1024 >"$out/jackd-$1.log" 2>&1 &
  jack_pid=$!
  jack_wait --wait --timeout 10 >/dev/null
}
stop_jack() {
  [ -n "$jack_pid" ] || return 0
  kill "$jack_pid" 2>/dev/null || true
  wait "$jack_pid" 2>/dev/null || true
  jack_pid=""
}
trap stop_jack EXIT
prepare_home

passed=0
for round in $(seq 1 "$rounds"); do
  work="$out/round-$round"
  rm -rf "$work"
  cp -a "$session_dir" "$work"
  log="$out/round-$round.log"
  start_jack "$round"

  # shellcheck disable=SC2086
  run_ardour ${ARDOUR_OPTIONS:-} "$work/$session_name.ardour" >"$log" 2>&1 &
  ardour_pid=$!

  verdict=""
  main=$(wait_win "$session_name - Ardour") || verdict="the session window did not open"
  if [ -z "$verdict" ]; then
    pause 3
    eval "$(xdotool getwindowgeometry --shell "$main")"
    at "$main" $((WIDTH - 24)) 52 && xdotool click 1              # Mixer
    pause 2
    at "$main" 334 187 && xdotool click --repeat 2 --delay 60 1  # the plug-in in the strip
    editor=$(wait_win "$plugin_window") || verdict="the plug-in's window did not open"
  fi
  if [ -z "$verdict" ]; then
    pause 3
    # shellcheck disable=SC2086
    at "$editor" ${EDIT_POINT:-262 343}
    if [ -n "${EDIT_VALUE:-}" ]; then
      xdotool click --repeat 2 --delay 60 1
      pause 1
      xdotool key ctrl+a type "$EDIT_VALUE"
      xdotool key Return
    else
      xdotool click 1
    fi
    pause "${HOLD:-2}"
    import -window root "$out/round-$round-edited.png" 2>/dev/null || true
    close_window "$editor"
    pause 2
    xdotool windowactivate --sync "$main"
    xdotool key --clearmodifiers ctrl+s
    pause 3
    xdotool key --clearmodifiers ctrl+q
  fi

  for _ in $(seq 1 $((240 * slowdown))); do
    kill -0 $ardour_pid 2>/dev/null || break
    sleep 0.25
  done
  if kill -0 $ardour_pid 2>/dev/null; then
    import -window root "$out/round-$round-hung.png" 2>/dev/null || true
    kill $ardour_pid
    verdict=${verdict:-"Ardour did not quit"}
  fi
  status=0
  wait $ardour_pid || status=$?
  stop_jack
  if [ -z "$verdict" ]; then
    if grep -qE "AddressSanitizer|double free|corruption|malloc|X Window System error|Segmentation" "$log"; then
      verdict="failed: $(grep -m1 -E "AddressSanitizer|double free|corruption|malloc|X Window System error|Segmentation" "$log")"
    elif [ "$status" -ne 0 ]; then
      verdict="exit status $status"
    fi
  fi
  if [ -z "$verdict" ]; then
    passed=$((passed + 1))
    echo "check: gui round $round clean"
  else
    echo "check: gui round $round $verdict (log: $log)"
  fi
done
echo "check: gui clean $passed of $rounds"
[ "$passed" -eq "$rounds" ]
