#!/usr/bin/env bash
# The Windows TrayDemo under Wine when the shell refuses its icon: Wine's
# explorer, which owns Shell_TrayWnd, is ended, so every Shell_NotifyIcon
# call fails (Wine starts no new explorer while the session's desktop is in
# use). Run inside scripts/xsession.sh and scripts/wine-env.sh:
#   check-tray-refused.sh CASE WINE TRAYDEMO BROADCAST
# CASE:
#   leave   the icon is in the tray, then the shell goes and a TaskbarCreated
#           finds none: the application window an activation change hid
#           comes back, and activation changes leave it from then on
#   start   the shell is gone before the program starts: the icon is refused,
#           the application window keeps its taskbar style and activation
#           changes leave it, also after a TaskbarCreated that finds no shell
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../lib/checks.sh"
[ $# -eq 4 ] || { echo "usage: $0 CASE WINE TRAYDEMO BROADCAST" >&2; exit 2; }
case_=$1 wine=$2 program=$3 broadcast=$4
x11_require_display
demo_files tray-refused
checks_named "check-tray-refused ($case_)"
runner=$wine demo_runner=$wine
. "$here/tray-windows.sh"
tray_broadcast=$broadcast

# refused_state_is STYLEBIT VISIBLE, asked for now: WS_EX_TOOLWINDOW (128)
# or WS_EX_CONTROLPARENT (65536) alone of the two, and the application
# window's visibility; the tray reads the taskbar entry as hidden exactly
# when the window is hidden or a tool window.
refused_state_is() {
    demo_ask_state || return 1
    style_after state "$1" && visible_after state "$2" || return 1
    local entry=off
    [ "$2" = 1 ] && [ "$1" -ne 128 ] && entry=on
    demo_state_is state "$entry"
}
# Wine's explorer of this session's prefix (other Wine sessions may run).
our_explorer() {
    local p
    for p in $(pgrep -f 'explorer\.exe'); do
        tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "$p"
    done
}
end_shell() {
    [ -n "${WINEPREFIX:-}" ] || fail "no Wine prefix: run inside scripts/wine-env.sh"
    "$wine" taskkill /f /im explorer.exe >/dev/null 2>&1 || true
    no_explorer() { [ -z "$(our_explorer)" ]; }
    poll 10 no_explorer || fail "Wine's explorer did not end"
}
broadcast_created() { taskbar_created || fail "could not send TaskbarCreated"; }
# Another window becomes active, then the program's form again.
activated_again() {
    poll 10 demo_form >/dev/null || fail "no window of the program to activate"
    activation_change "$(demo_form)"
}

case $case_ in
leave)
    demo_start "$program"
    # In the tray: an activation change hides the application window.
    activated_again
    poll 10 refused_state_is 65536 0 || fail "with the icon in the tray an activation change did not hide the application window ($(demo_state))"
    end_shell
    broadcast_created
    poll 10 refused_state_is 65536 1 || fail "with the shell gone the application window did not come back ($(demo_state))"
    activated_again
    refused_state_is 65536 1 || fail "with the shell gone an activation change hid the application window ($(demo_state))"
    ;;
start)
    # A Wine program keeps the session's desktop while the shell is ended.
    "$wine" notepad >/dev/null 2>&1 &
    x11_track $!
    poll 20 sh -c 'xdotool search --onlyvisible --name "Notepad" >/dev/null' || fail "notepad did not start"
    end_shell
    demo_start "$program"
    refused_state_is 65536 1 || fail "with the icon refused the application window lost its taskbar style ($(demo_state))"
    activated_again
    refused_state_is 65536 1 || fail "with the icon refused an activation change hid the application window ($(demo_state))"
    broadcast_created
    activated_again
    refused_state_is 65536 1 || fail "after a TaskbarCreated with no shell an activation change hid the application window ($(demo_state))"
    ;;
*) echo "unknown case '$case_'" >&2; exit 2 ;;
esac
demo_quit
echo "check-tray-refused ($case_): all checks passed"
