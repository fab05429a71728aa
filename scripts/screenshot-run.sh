#!/usr/bin/env bash
# Start a program on the current X display, wait for its window "Pelvorin" and
# its first refresh, save a screenshot of the window, then stop the program.
# Usage: scripts/screenshot-run.sh [--wine] PROGRAM [ARGS...] SHOT.png
# The first refresh shows as the text the taskbar shows, "Ridi Zur : N Mb":
# by default in the window's _NET_WM_ICON_NAME (Qt); with --wine as the name of
# a window of its own (Wine maps the hidden owner window that carries the
# taskbar text to an X window of that name).
set -euo pipefail
wine=''
[[ ${1:-} == --wine ]] && { wine=1; shift; }
(($# >= 2)) || { echo "usage: $0 [--wine] PROGRAM [ARGS...] SHOT.png" >&2; exit 2; }
shot=${*: -1}
prog=("${@:1:$#-1}")
. "$(dirname "$0")/x11-lib.sh"
FAIL_PREFIX=screenshot-run

# The largest visible window of that name: under Wine the tiny owner window
# carries the same name until the first refresh.
find_window() { win=$(x11_largest Pelvorin); }
refreshed() {
    if [[ -n $wine ]]; then
        xdotool search --name '^Ridi Zur' >/dev/null 2>&1
    else
        xprop -id "$win" _NET_WM_ICON_NAME 2>/dev/null | grep -q '= "Ridi Zur'
    fi
}

"${prog[@]}" &
POLL_PID=$!
x11_track $POLL_PID
# Each wait fails when the time is up or the program has exited.
wait_for 30 "its window \"Pelvorin\" to appear" find_window || exit 1
wait_for 10 "the first refresh (\"Ridi Zur ...\")" refreshed || exit 1
wait_for 5 "its window \"Pelvorin\" after the refresh" find_window || exit 1
# Taken once the window manager has placed it and it stopped changing.
placed() { xwininfo -id "$win"; }
settled 10 placed >/dev/null || fail "its window did not come to rest"
mkdir -p "$(dirname "$shot")"
import -window "$win" "$shot"
echo "$shot"
