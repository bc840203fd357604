#!/usr/bin/env bash
# Optional check with real X input (not part of CI): the built stand-alone application on a
# private display (Xvfb and openbox, through scripts/with-display.sh), driven by xdotool as a
# user would drive it. Needs the packages of tools/x-input-check/setup.sh and the built
# stand-alone application.
#
#   tools/x-input-check/run.sh [ROUNDS]
#
# Each round checks, by comparing pictures of the screen (flow.sh says how):
#   - the hint shown right after a click is the hint of the state after it (speed track click and
#     right-press reset, reverb, spin-down, tempo fixer, the speed up arrow reaching 0);
#   - moving straight from a slider onto an arrow keeps the arrow's hint;
#   - a settings-menu pick with the pointer away from the logo leaves the bar idle;
#   - Return and Space after a click on GAIN STAGE click nothing, and Ctrl+Z still undoes after a
#     click on the information bar;
#   - Tab in the pitch dialog opens its input box: Tab, 5, Return saves 5;
#   - a speed track click undone at once leaves thumb, readout and hint at 0;
#   - Ctrl+Z during a speed drag does nothing, and the history stays whole after the release;
#   - the tempo dialog by keys: Tab, 90, Tab, Down, Return saves (the mode box shows the focus),
#     Escape closes it from every field without an edit;
#   - Chop's sliders keep their hint after a click.
# Prints "check:" lines and keeps its pictures in the work folder it names; exit status 1 when a
# check fails, 2 when the check cannot run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${LOWTIDE_BUILD_DIR:-build}
case $build in /*) ;; *) build="$root/$build" ;; esac
rounds=${1:-1}

for tool in xdotool import compare convert Xvfb openbox; do
  command -v "$tool" >/dev/null || { echo "x-input-check: $tool missing; run scripts/setup.sh and tools/x-input-check/setup.sh as root" >&2; exit 2; }
done
app="$build/VeltruneLowtide_artefacts/RelWithDebInfo/Standalone/Veltrune Lowtide"
[ -x "$app" ] || { echo "x-input-check: build the stand-alone application first ($app)" >&2; exit 2; }

work=$(mktemp -d /tmp/lowtide-x-input-check.XXXXXX)
echo "check: work folder $work"

status=0
for round in $(seq 1 "$rounds"); do
  out="$work/round-$round"
  mkdir -p "$out/home"
  "$root/scripts/with-display.sh" --screen 1280x1024 "$here/flow.sh" "$app" "$out" || status=$?
  [ $status -eq 0 ] || break
done
exit $status
