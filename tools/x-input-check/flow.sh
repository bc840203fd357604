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

shot_speed() { screen; convert "$out/screen.png" -crop "140x49+$((ex + 115))+$((ey + 305))" +repage "$out/$1.png"; }
shot_speed_slider() { screen; convert "$out/screen.png" -crop "209x40+$((ex + 81))+$((ey + 362))" +repage "$out/$1.png"; }
wait_gone() { # title: true once no window of that title shows (ten seconds at most)
  for _ in $(seq 1 40); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.25
  done
  echo "check: window \"$1\" still open" >&2
  return 1
}

# A click on the speed track and Ctrl+Z at once, within one poll of the panel: the thumb, the
# readout and the hint come back to 0 (the pictures of the untouched slider under the pointer).
click "$(speed_x -3)" $speed_slider_y 3 # speed 0
click "${pitch_zero[@]}" 3              # pitch 0
slider_follows_undo() {
  local near_left=100 # about -11.3
  move "${empty[@]}"
  move $near_left $speed_slider_y
  shot_speed_slider slider-before
  shot_speed readout-before
  shot_line hint-before
  xdotool click 1 key --clearmodifiers ctrl+z
  sleep 0.6
  shot_speed_slider slider-after
  shot_speed readout-after
  shot_line hint-after
  move "${empty[@]}"
  same slider-after slider-before && same readout-after readout-before && same hint-after hint-before
}
report "speed track click undone at once" slider_follows_undo

# Ctrl+Z while the thumb is held does nothing; the release records the drag as one step, and the
# history before it stays whole: undo goes -9, -3, -2, -1 and redo back to -9.
undo_during_drag() {
  local i k
  for i in 1 2 3; do click "${speed_down[@]}"; move "${empty[@]}"; shot_speed "speed-$i"; done
  xdotool mousemove $((ex + $(speed_x -3))) $((ey + speed_slider_y)); sleep 0.25
  xdotool mousedown 1; sleep 0.2
  xdotool mousemove $((ex + $(speed_x -5))) $((ey + speed_slider_y)); sleep 0.2
  xdotool mousemove $((ex + $(speed_x -6))) $((ey + speed_slider_y)); sleep 0.3
  # Without --clearmodifiers, which would let go of the held button too.
  for k in ctrl+z ctrl+y ctrl+z; do xdotool key "$k"; sleep 0.3; done
  xdotool mousemove $((ex + $(speed_x -8))) $((ey + speed_slider_y)); sleep 0.2
  xdotool mousemove $((ex + $(speed_x -9))) $((ey + speed_slider_y)); sleep 0.3
  xdotool mouseup 1; sleep 0.3
  move "${empty[@]}"
  shot_speed speed-9
  local ok=0 step expected
  for step in "ctrl+z speed-3" "ctrl+z speed-2" "ctrl+z speed-1" "ctrl+y speed-2" "ctrl+y speed-3" "ctrl+y speed-9"; do
    key "${step% *}"
    sleep 0.2
    expected=${step#* }
    shot_speed readout-now
    if same readout-now "$expected"; then echo "check:   ${step% *} shows $expected"; else echo "check:   ${step% *} does not show $expected"; ok=1; fi
  done
  differ speed-9 speed-3 && [ $ok -eq 0 ]
}
report "Ctrl+Z during a speed drag" undo_during_drag

# The tempo dialog by keys alone. Tab, 90, Tab, Down, Return saves (the mode box shows the focus
# on the way) and Ctrl+Z undoes the save; Escape closes it from the input box, from the mode box
# and straight after opening, changing nothing.
target_tempo=(719 25)
open_tempo_dialog() {
  click "${target_tempo[@]}"
  tempo_dialog=$(wait_window "Target Tempo") || return 1
  xdotool windowactivate --sync "$tempo_dialog" >/dev/null 2>&1 || true
  sleep 0.3
}
shot_mode_box() { # the mode box in the dialog's window
  import -window "$tempo_dialog" "$out/dialog.png"
  local h
  h=$(identify -format %h "$out/dialog.png")
  convert "$out/dialog.png" -crop "430x30+35+$((h - 170))" +repage "$out/$1.png"
}
shot_both() { shot_speed "$1-speed"; shot_pitch "$1-pitch"; }
same_both() { same "$1-speed" "$2-speed" && same "$1-pitch" "$2-pitch"; }
tempo_dialog_saves() {
  move "${empty[@]}"
  shot_both tempo-before
  open_tempo_dialog || return 1
  shot_mode_box box-idle
  key Tab
  key 9 0
  key Tab
  shot_mode_box box-focused
  key Down
  key Return
  wait_gone "Target Tempo" || return 1
  move "${empty[@]}"
  shot_both tempo-saved
  key ctrl+z
  move "${empty[@]}"
  shot_both tempo-undone
  local focus_shown=0
  differ box-focused box-idle || { echo "check:   the mode box shows no focus"; focus_shown=1; }
  [ $focus_shown -eq 0 ] && ! same_both tempo-saved tempo-before && same_both tempo-undone tempo-before
}
report "tempo dialog: Tab, 90, Tab, Down, Return" tempo_dialog_saves
tempo_dialog_escape() { # keys after opening, then Escape
  move "${empty[@]}"
  shot_both escape-before
  open_tempo_dialog || return 1
  [ $# -eq 0 ] || key "$@"
  key Escape
  wait_gone "Target Tempo" || return 1
  move "${empty[@]}"
  shot_both escape-after
  same_both escape-after escape-before
}
report "tempo dialog: Escape" tempo_dialog_escape
report "tempo dialog: Tab, 90, Escape" tempo_dialog_escape Tab 9 0
report "tempo dialog: Tab, Tab, Down, Escape" tempo_dialog_escape Tab Tab Down

# Chop's sliders keep the hint of the value they were set to while the pointer rests there.
chop_speed_x() { echo $((274 + ($1 + 12) * 193 / 12)); }
chop_pitch_x() { echo $((523 + ($1 + 12) * 193 / 24)); }
click "${chop_mode[@]}"
hint_not_idle() { hint_after_click "$@" && differ after-click idle; }
report "chop speed track click keeps its hint" hint_not_idle "$(chop_speed_x -6)" $speed_slider_y
report "chop pitch track click keeps its hint" hint_not_idle "$(chop_pitch_x 4)" $speed_slider_y
click "${simple_mode[@]}"

kill $app_pid 2>/dev/null || true
wait $app_pid 2>/dev/null || true
echo "check: $failures failed"
[ $failures -eq 0 ]
