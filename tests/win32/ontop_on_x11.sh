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
. "$(dirname "$0")/../lib/checks.sh"
x11_require_display --wm

x11_start "$wine" "$exe"
# The form: the largest visible window named "Pelvorin" (the application
# window carries that name too, at 1 x 1, until the first tick).
find_form() { form=$(x11_largest Pelvorin $((200 * 100))); }
poll 30 find_form || fail "no window \"Pelvorin\" of the form's size"
# What the window manager is told: the two states this check is about.
wm_state() {
    local s
    s=$(xprop -id "$form" _NET_WM_STATE) || return 1
    s=$(grep -oE '_NET_WM_STATE_(ABOVE|SKIP_TASKBAR)' <<<"$s" | sort | tr '\n' ' ')
    echo "${s:-none}"
}
# The popup menu's items clicked with the pointer.
expect_state wm_state "_NET_WM_STATE_SKIP_TASKBAR " "at start"
choose "$form" 1 --click
expect_state wm_state "_NET_WM_STATE_ABOVE _NET_WM_STATE_SKIP_TASKBAR " "after On Top"
choose "$form" 2 --click
expect_state wm_state "_NET_WM_STATE_SKIP_TASKBAR " "after Normal"
choose "$form" 1 --click
expect_state wm_state "_NET_WM_STATE_ABOVE _NET_WM_STATE_SKIP_TASKBAR " "after On Top again"
echo "ok: On Top and Normal set and cleared _NET_WM_STATE_ABOVE; the form stayed out of the taskbar"
