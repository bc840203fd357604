#!/usr/bin/env bash
# The window flow of the Ardour host check, driven with real X input on a private display:
# Ardour's GUI on JACK (dummy driver) opens a session holding the plug-in, opens the plug-in's
# own editor from the mixer strip, clicks the Speed up arrow, closes the editor, saves and
# quits. Each round passes when Ardour exits with status 0 and without a heap or X error.
#
#   gui-flow.sh SESSION_DIR SESSION_NAME HOME_DIR ROUNDS OUT_DIR
#
# SESSION_DIR is copied afresh for every round. HOME_DIR holds the plug-in folders and caches
# (run.sh prepares it). Run under scripts/with-display.sh --screen 1600x1000: the clicks are
# placed for Ardour's windows at that size. Environment: ARDOUR_PRELOAD is put in LD_PRELOAD for
# Ardour (an AddressSanitizer runtime for a sanitizer build of the plug-in); EDIT_POINT="X Y"
# clicks another point of the editor than the Speed up arrow (e.g. "634 343", Pitch up).
set -euo pipefail

session_dir=$1 session_name=$2 home=$3 rounds=$4 out=$5
mkdir -p "$out"

win() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
# Waits for a window by name. A notice without a title that holds the focus meanwhile (the
# engine I/O notice when the session was last saved on another backend) is answered with Return.
wait_win() {
  for _ in $(seq 1 240); do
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

# Ardour starts JACK's client without asking, shows no first-run or memory-lock dialogs, and
# treats the session's engine as the one it had last.
prepare_home() {
  local config="$home/.config/ardour7"
  mkdir -p "$config"
  touch "$config/.a7"
  cat > "$config/instant.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<instant>
  <no-memory-warning/>
</instant>
EOF
  if ! grep -q AudioMIDISetup "$config/config" 2>/dev/null; then
    python3 - "$config/config" <<'EOF'
import sys
path = sys.argv[1]
text = open(path).read()
state = ('  <Extra>\n    <AudioMIDISetup>\n      <EngineStates>\n'
         '        <State backend="JACK" driver="" device="" input-device="" output-device="" '
         'sample-rate="44100" buffer-size="1024" n-periods="2" input-latency="0" output-latency="0" '
         'lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="" lru="1"><MIDIDevices/></State>\n'
         '      </EngineStates>\n    </AudioMIDISetup>\n  </Extra>\n')
open(path, "w").write(text.replace("</Ardour>", state + "</Ardour>"))
EOF
  fi
}

jackd -d dummy -r 44100 -p 1024 >"$out/jackd.log" 2>&1 &
jack_pid=$!
trap 'kill $jack_pid 2>/dev/null || true' EXIT
sleep 2
prepare_home

passed=0
for round in $(seq 1 "$rounds"); do
  work="$out/round-$round"
  rm -rf "$work"
  cp -a "$session_dir" "$work"
  log="$out/round-$round.log"

  HOME=$home LD_PRELOAD=${ARDOUR_PRELOAD:-} ardour "$work/$session_name.ardour" >"$log" 2>&1 &
  ardour_pid=$!

  verdict=""
  main=$(wait_win "$session_name - Ardour") || verdict="the session window did not open"
  if [ -z "$verdict" ]; then
    sleep 3
    eval "$(xdotool getwindowgeometry --shell "$main")"
    at "$main" $((WIDTH - 24)) 52 && xdotool click 1              # Mixer
    sleep 2
    at "$main" 334 187 && xdotool click --repeat 2 --delay 60 1  # the plug-in in the strip
    editor=$(wait_win "Veltrune Lowtide") || verdict="the plug-in's editor did not open"
  fi
  if [ -z "$verdict" ]; then
    sleep 3
    at "$editor" ${EDIT_POINT:-262 343} && xdotool click 1        # Speed up
    sleep 2
    import -window root "$out/round-$round-edited.png" 2>/dev/null || true
    close_window "$editor"
    sleep 2
    xdotool windowactivate --sync "$main"
    xdotool key --clearmodifiers ctrl+s
    sleep 3
    xdotool key --clearmodifiers ctrl+q
  fi

  for _ in $(seq 1 240); do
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
