#!/usr/bin/env bash
# One round of the real-input check (run.sh starts it under scripts/with-display.sh):
#
#   flow.sh APP OUT_DIR
#
# Starts the stand-alone application with OUT_DIR/home as its home, drives its editor with
# xdotool and judges by pictures of the screen, without reading anything inside the program:
#   - a hint is right when the hint line shows the same picture right after a click as after the
#     pointer left the control and came back (which writes the hint afresh from the state);
#   - the bar is idle when its line matches the picture taken before anything was touched;
#   - the settings menu's item is picked with its keys (a click outside it does not close it on
#     this display);
#   - a toggle's state is the colour of its button, a value the picture of its readout.
# Positions are the editor's own at scale 1; the editor lies at the foot of the window, centred.
set -euo pipefail
app=$1 out=$2
export HOME="$out/home" XDG_CONFIG_HOME="$out/home/.config" XDG_DATA_HOME="$out/home/.local/share"

"$app" >"$out/app.log" 2>&1 &
app_pid=$!
trap 'kill $app_pid 2>/dev/null || true' EXIT

failures=0
report() { # name, then the outcome of the test run after it
  local name=$1
  shift
  if "$@"; then echo "check: $name: ok"; else echo "check: $name: FAILED"; failures=$((failures + 1)); fi
}

wait_window() { # title: the window's id, once it shows (ten seconds at most)
  for _ in $(seq 1 40); do
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 | grep . && return 0
    sleep 0.25
  done
  echo "check: no window \"$1\"" >&2
  return 1
}

window=$(wait_window "Veltrune Lowtide") || exit 2
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
eval "$(xdotool getwindowgeometry --shell "$window")"
ex=$((X + (WIDTH - 742) / 2))
ey=$((Y + HEIGHT - 1 - 446))
sleep 2 # the splash view

screen() { import -window root "$out/screen.png"; }
pixel() { # x y: the colour at an editor position, as hex
  screen
  convert "$out/screen.png" -crop "1x1+$((ex + $1))+$((ey + $2))" -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -1
}
# The centre of the information bar (its text line, without logo and version label), and the
# readout of the right-hand column.
shot_line() { screen; convert "$out/screen.png" -crop "550x29+$((ex + 96))+$((ey + 417))" +repage "$out/$1.png"; }
shot_pitch() { screen; convert "$out/screen.png" -crop "140x49+$((ex + 486))+$((ey + 305))" +repage "$out/$1.png"; }
same() { [ "$(compare -metric AE "$out/$1.png" "$out/$2.png" null: 2>&1)" = "0" ]; }
differ() { ! same "$1" "$2"; }

move() { xdotool mousemove $((ex + $1)) $((ey + $2)); sleep 0.25; }
click() { move "$1" "$2"; xdotool click "${3:-1}"; sleep 0.5; }
key() { xdotool key --clearmodifiers "$@"; sleep 0.3; }

# Editor positions.
empty=(370 250)            # nothing there: between the two columns of the Simple panel
speed_down=(105 330)
speed_up=(265 330)
pitch_up=(636 330)
pitch_value=(556 329)
speed_slider_y=382
speed_x() { echo $((89 + ($1 + 12) * 193 / 12)); } # whole semitones
pitch_zero=(556 382)
reverb=(336 19)
spindown=(382 19)
tempo_fixer=(672 20)
gain_stage=(604 56)
limiter_button=(690 56)
simple_mode=(45 56)
chop_mode=(112 56)
version_label=(33 433)
settings_logo=(692 432)

# The window must be where the positions say: the information bar's grey along its foot.
if [ "$(pixel 300 444)" != "#1F1F1F" ]; then
  echo "check: the editor is not where expected (window $X,$Y ${WIDTH}x$HEIGHT); see $out/screen.png" >&2
  exit 2
fi

move "${empty[@]}"
shot_line idle

# A hint after a click tells the state after it: compare it with the hint written afresh.
hint_after_click() { # x y [button]
  click "$@"
  shot_line after-click
  move "${empty[@]}"
  move "$1" "$2"
  shot_line re-entered
  same after-click re-entered
}
report "speed track click at -6" hint_after_click "$(speed_x -6)" $speed_slider_y
report "speed track click at -9" hint_after_click "$(speed_x -9)" $speed_slider_y
report "speed right-press reset" hint_after_click "$(speed_x -3)" $speed_slider_y 3
report "reverb on" hint_after_click "${reverb[@]}"
report "reverb parallel" hint_after_click "${reverb[@]}"
report "reverb off" hint_after_click "${reverb[@]}"
report "spin-down start" hint_after_click "${spindown[@]}"
report "spin-down stop" hint_after_click "${spindown[@]}"
click "${speed_down[@]}" # speed -1: the tempo drifts from a whole number
report "tempo fixer" hint_after_click "${tempo_fixer[@]}"
click "$(speed_x -3)" $speed_slider_y 3 # speed 0 again
click "${speed_down[@]}"
report "speed up arrow reaching 0" hint_after_click "${speed_up[@]}"

# Straight from a slider onto an arrow: the arrow's hint stays.
slider_to_arrow() {
  move "$(speed_x -6)" $speed_slider_y
  move "${speed_down[@]}"
  shot_line arrow-after-slider
  move "${empty[@]}"
  move "${speed_down[@]}"
  shot_line arrow
  same arrow-after-slider arrow
}
report "slider to arrow keeps the arrow's hint" slider_to_arrow

# A pick in the settings menu with the pointer away from the logo leaves the bar idle. The item
# is picked with the menu's keys: "Pre-Post Processing Effects", then "Disable Hard Limiter".
menu_pick_away() {
  click "${settings_logo[@]}"
  move "${empty[@]}"
  key Down Down Down Down Down Down Right
  key Down Return
  sleep 0.3
  shot_line after-menu
  local limiter
  limiter=$(pixel $((limiter_button[0] - 38)) $((limiter_button[1] - 7)))
  click "${limiter_button[@]}" # on again
  move "${empty[@]}"
  [ "$limiter" != "#71BE52" ] && same after-menu idle
}
report "settings menu pick away from the logo" menu_pick_away

# Return and Space after a click on GAIN STAGE click nothing: it stays off (not its lit green).
gain_stage_keys() {
  click "${gain_stage[@]}"
  key Return Return Return space space space
  move "${empty[@]}"
  local colour
  colour=$(pixel $((gain_stage[0] - 38)) $((gain_stage[1] - 7)))
  click "${gain_stage[@]}" # on again
  [ "$colour" != "#71BE52" ]
}
report "Return and Space after a click on GAIN STAGE" gain_stage_keys

# Ctrl+Z after a click on the information bar undoes the mode change before it.
undo_after_bar_click() {
  click "${chop_mode[@]}"
  click "${version_label[@]}"
  key ctrl+z
  move "${empty[@]}"
  [ "$(pixel $((simple_mode[0] - 31)) $((simple_mode[1] - 7)))" = "#71BE52" ]
}
report "Ctrl+Z after a click on the information bar" undo_after_bar_click

# Tab in the pitch dialog opens its input box: Tab, 5, Return gives the pitch 5, whose readout
# is taken first from five clicks on the pitch up arrow.
pitch_dialog_tab() {
  click "${simple_mode[@]}"
  click "${pitch_zero[@]}" 3
  for _ in 1 2 3 4 5; do click "${pitch_up[@]}"; done
  move "${empty[@]}"
  shot_pitch pitch-five
  click "${pitch_zero[@]}" 3
  click "${pitch_value[@]}"
  local dialog
  dialog=$(wait_window "Manual Pitch Edit") || return 1
  xdotool windowactivate --sync "$dialog" >/dev/null 2>&1 || true
  sleep 0.3
  key Tab
  key 5
  key Return
  sleep 0.5
  move "${empty[@]}"
  shot_pitch pitch-typed
  same pitch-typed pitch-five
}
report "Tab, 5, Return in the pitch dialog" pitch_dialog_tab

kill $app_pid 2>/dev/null || true
wait $app_pid 2>/dev/null || true
[ $failures -eq 0 ]
