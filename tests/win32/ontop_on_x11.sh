#!/usr/bin/env bash
# The Windows program under Wine on the harness's X display, as the window
# manager sees it when "On Top" and "Normal" are chosen with the pointer
# from the form's popup menu: _NET_WM_STATE_ABOVE set and cleared, and the
# form kept out of the taskbar all along (the taskbar button is the
# application window's, which carries the title).
# Usage: ontop_on_x11.sh WINE PELVORIN.EXE. Exit 77 (skipped) without a
# display or a window manager.
set -uo pipefail
wine=$1 exe=$2
. "$(dirname "$0")/../../scripts/x11-lib.sh"
x11_require_display --wm

x11_start "$wine" "$exe"
# The form: the largest visible window named "Pelvorin" (the application
# window carries that name too, at 1 x 1, until the first tick).
find_form() {
    local w best=0 WIDTH HEIGHT
    form=''
    for w in $(xdotool search --onlyvisible --name '^Pelvorin$' 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$w" | grep -E '^(WIDTH|HEIGHT)=')"
        ((WIDTH * HEIGHT > best)) && { best=$((WIDTH * HEIGHT)); form=$w; }
    done
    ((best >= 200 * 100))
}
poll 30 find_form || fail "no window \"Pelvorin\" of the form's size"
# What the window manager is told: the two states this check is about.
state() {
    local s
    s=$(xprop -id "$form" _NET_WM_STATE) || return 1
    s=$(grep -oE '_NET_WM_STATE_(ABOVE|SKIP_TASKBAR)' <<<"$s" | sort | tr '\n' ' ')
    echo "${s:-none}"
}
# choose N: the Nth item of the popup menu, clicked. The menu opens with
# its top left corner at the pointer; its items are 17 px high below a
# 3 px border at 96 dpi.
choose() {
    pointer_to --window "$form" 60 40 || fail "the pointer did not come over the form"
    xdotool click 3
    wait_for 5 "the popup menu" x11_menu || fail "no popup menu"
    local menu x y
    menu=$(x11_menu)
    read -r x y < <(xwininfo -id "$menu" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}')
    pointer_to $((x + 30)) $((y + 3 + 17 * ($1 - 1) + 8)) || fail "the pointer did not come to item $1"
    xdotool click 1
    wait_for 5 "the menu to close" eval '! x11_menu' || fail "the popup menu stayed open"
}
# expect STATE AFTER: the settled state is STATE.
is() { now=$(settled 5 state) && [[ $now == "$1" ]]; }
expect() {
    now=''
    poll 10 is "$1" || fail "$2: the form's _NET_WM_STATE has \"$now\", expected \"$1\""
}
expect "_NET_WM_STATE_SKIP_TASKBAR " "at start"
choose 1
expect "_NET_WM_STATE_ABOVE _NET_WM_STATE_SKIP_TASKBAR " "after On Top"
choose 2
expect "_NET_WM_STATE_SKIP_TASKBAR " "after Normal"
choose 1
expect "_NET_WM_STATE_ABOVE _NET_WM_STATE_SKIP_TASKBAR " "after On Top again"
echo "ok: On Top and Normal set and cleared _NET_WM_STATE_ABOVE; the form stayed out of the taskbar"
