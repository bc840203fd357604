#!/usr/bin/env bash
# The window flow of the Ardour host check, driven with real X input on a private display:
# Ardour's GUI opens a session holding a plug-in, opens the plug-in's window from the mixer strip,
# makes one edit that changes the plug-in's latency, closes the window, saves and quits. Every
# round ends in one outcome, printed as "check: gui round N: OUTCOME ..." and written as a line
# of OUT_DIR/outcomes:
#   clean    Ardour quit with status 0, without a heap or X error in its log
#   aborted  Ardour died of a signal or its log shows a heap or X error, at any point of the flow
#   failed   anything else: a window that never opened, an Ardour that did not quit, an exit
#            status other than 0 without a crash
# The exit status is 0 only when every round was clean.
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
# Gives up early when Ardour is gone.
wait_win() {
  for _ in $(seq 1 $((240 * slowdown))); do
    local w active
    w=$(win "$1")
    [ -n "$w" ] && { echo "$w"; return 0; }
    kill -0 "$ardour_pid" 2>/dev/null || return 1
    active=$(xdotool getactivewindow 2>/dev/null) || active=""
    if [ -n "$active" ] && [ -z "$(xdotool getwindowname "$active" 2>/dev/null)" ]; then
      xdotool key --window "$active" Return || return 1
    fi
    sleep 0.25
  done
  return 1
}
geometry() { # window: sets X, Y, WIDTH and HEIGHT, or fails when the window is gone
  local shell
  shell=$(xdotool getwindowgeometry --shell "$1") || return 1
  eval "$shell"
}
at() { # window x y: the point x, y inside the window's client area
  geometry "$1" && xdotool mousemove $((X + $2)) $((Y + $3))
}
close_window() { # the window manager's close button of the frame around the window
  geometry "$1" && xdotool mousemove $((X + WIDTH - 11)) $((Y - 11)) click 1
}

# shellcheck disable=SC2015 # "a && b || c": c runs when either step failed, as meant
# The window flow against the running Ardour. Run as a condition, so that a step that fails (a
# window gone because Ardour died) ends the flow with its reason in flow_error instead of ending
# the script: every step says what it needs.
drive() {
  local main editor
  main=$(wait_win "$session_name - Ardour") || { flow_error="the session window did not open"; return 1; }
  pause 3
  geometry "$main" || { flow_error="the session window went away"; return 1; }
  at "$main" $((WIDTH - 24)) 52 && xdotool click 1 || { flow_error="could not open the mixer"; return 1; }
  pause 2
  at "$main" 334 187 && xdotool click --repeat 2 --delay 60 1 \
    || { flow_error="could not double-click the plug-in in the strip"; return 1; }
  editor=$(wait_win "$plugin_window") || { flow_error="the plug-in's window did not open"; return 1; }
  pause 3
  # shellcheck disable=SC2086
  at "$editor" ${EDIT_POINT:-262 343} || { flow_error="the plug-in's window went away"; return 1; }
  if [ -n "${EDIT_VALUE:-}" ]; then
    xdotool click --repeat 2 --delay 60 1 && pause 1 && xdotool key ctrl+a type "$EDIT_VALUE" \
      && xdotool key Return || { flow_error="could not type the edit"; return 1; }
  else
    xdotool click 1 || { flow_error="could not click the edit"; return 1; }
  fi
  pause "${HOLD:-2}"
  import -window root "$out/round-$round-edited.png" 2>/dev/null || echo "check: no screenshot of round $round" >&2
  close_window "$editor" || { flow_error="the plug-in's window went away before it was closed"; return 1; }
  pause 2
  xdotool windowactivate --sync "$main" && xdotool key --clearmodifiers ctrl+s \
    || { flow_error="could not save"; return 1; }
  pause 3
  xdotool key --clearmodifiers ctrl+q || { flow_error="could not quit"; return 1; }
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

crash_pattern="AddressSanitizer|double free|corrupted|corruption|malloc\(\)|free\(\)|X Window System error|Segmentation"
: > "$out/outcomes"
clean=0
for round in $(seq 1 "$rounds"); do
  work="$out/round-$round"
  rm -rf "$work"
  cp -a "$session_dir" "$work"
  log="$out/round-$round.log"
  if ! start_jack "$round"; then
    echo failed >> "$out/outcomes"
    echo "check: gui round $round: failed: JACK did not start (log: $out/jackd-$round.log)"
    stop_jack
    continue
  fi

  # shellcheck disable=SC2086
  run_ardour ${ARDOUR_OPTIONS:-} "$work/$session_name.ardour" >"$log" 2>&1 &
  ardour_pid=$!

  flow_error=""
  if ! drive; then
    flow_error=${flow_error:-"the flow stopped"}
  fi

  hung=0
  for _ in $(seq 1 $((240 * slowdown))); do
    kill -0 "$ardour_pid" 2>/dev/null || break
    sleep 0.25
  done
  if kill -0 "$ardour_pid" 2>/dev/null; then
    import -window root "$out/round-$round-hung.png" 2>/dev/null || echo "check: no screenshot of round $round" >&2
    kill "$ardour_pid"
    hung=1
  fi
  status=0
  wait "$ardour_pid" || status=$?
  stop_jack

  # A crash anywhere in the round decides it, whatever the flow saw after.
  crash=$(grep -m1 -E "$crash_pattern" "$log" || test $? -eq 1)
  if [ "$hung" -eq 0 ] && [ "$status" -gt 128 ]; then
    outcome=aborted detail="Ardour died of signal $((status - 128))${crash:+: $crash}"
  elif [ -n "$crash" ]; then
    outcome=aborted detail="$crash (exit status $status)"
  elif [ "$hung" -eq 1 ]; then
    outcome=failed detail="Ardour did not quit${flow_error:+ ($flow_error)}"
  elif [ -n "$flow_error" ]; then
    outcome=failed detail="$flow_error (exit status $status)"
  elif [ "$status" -ne 0 ]; then
    outcome=failed detail="exit status $status"
  else
    outcome=clean detail=""
  fi
  echo "$outcome" >> "$out/outcomes"
  if [ "$outcome" = clean ]; then
    clean=$((clean + 1))
  fi
  echo "check: gui round $round: $outcome${detail:+: $detail} (log: $log)"
done
echo "check: gui clean $clean of $rounds"
[ "$clean" -eq "$rounds" ]
