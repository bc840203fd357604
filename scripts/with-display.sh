#!/usr/bin/env bash
# Runs a command on a private virtual display with a light window manager.
#   scripts/with-display.sh [--screen WxH] command [args…]
# The framework's windows need a window manager on X11 (without one, creating a window fails),
# so openbox runs beside the server until the command ends. Both are stopped by their PIDs.
set -euo pipefail

screen=1280x1024
if [ "${1:-}" = "--screen" ]; then
  screen=$2
  shift 2
fi
[ $# -gt 0 ] || { echo "usage: $0 [--screen WxH] command [args…]" >&2; exit 2; }

# The server picks a free display number itself and writes it back once it takes connections:
# picking one here first would race with another run starting at the same moment, and the loser
# would talk to the winner's server until that one went away.
numberfile=$(mktemp /tmp/with-display.XXXXXX)
Xvfb -displayfd 3 -screen 0 "${screen}x24" -noreset -nolisten tcp 3>"$numberfile" >/dev/null 2>&1 &
xvfb_pid=$!
wm_pid=""
# shellcheck disable=SC2317  # called through the trap below
cleanup() {
  if [ -n "$wm_pid" ]; then kill "$wm_pid" 2>/dev/null || true; fi
  kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -f "$numberfile"
}
trap cleanup EXIT INT TERM

# Generous: a busy machine starts the server late.
for _ in $(seq 1 600); do
  grep -q . "$numberfile" && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.05
done
display=$(head -n 1 "$numberfile")
[ -n "$display" ] || { echo "with-display: Xvfb did not start" >&2; exit 1; }

export DISPLAY=":${display}"
xdpyinfo >/dev/null 2>&1 || { echo "with-display: Xvfb did not start on :${display}" >&2; exit 1; }

openbox >/dev/null 2>&1 &
wm_pid=$!
# The window manager is ready once it has announced itself on the root window (as generous).
for _ in $(seq 1 600); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' \
  || { echo "with-display: the window manager did not start" >&2; exit 1; }

set +e
"$@"
status=$?
set -e
exit $status
