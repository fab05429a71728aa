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
. "$here/../../scripts/x11-lib.sh"
[ $# -eq 4 ] || { echo "usage: $0 CASE WINE TRAYDEMO BROADCAST" >&2; exit 2; }
case_=$1 wine=$2 program=$3 broadcast=$4
x11_require_display
x11_tmpdir work tray-refused
log=$work/log cmds=$work/cmds
: >"$cmds"

fail() {
    echo "check-tray-refused ($case_): FAILED: $*" >&2
    echo "--- program log:" >&2; cat "$log" >&2 2>/dev/null || true
    exit 1
}
# The Windows program ends its lines with CR LF.
lines() { tr -d '\r' <"$log"; }
command() { echo "$1" >>"$cmds"; }
# The program answers after the messages queued before the request: its
# "state: entry hidden H exstyle N visible V" shows what they did.
ask_state() {
    local n; n=$(lines | grep -c '^state: ' || true)
    command state
    poll 10 sh -c "[ \$(tr -d '\r' <'$log' | grep -c '^state: ') -gt $n ]"
}
last_state() { lines | grep '^state: ' | tail -n1; }
# state_is STYLEBIT VISIBLE: WS_EX_TOOLWINDOW (128) or WS_EX_CONTROLPARENT
# (65536) alone of the two, and the application window's visibility; the
# tray reads the taskbar entry as hidden exactly when the window is hidden
# or a tool window.
state_is() {
    ask_state || return 1
    local hidden style visible
    read -r _ _ _ hidden _ style _ visible <<<"$(last_state)"
    [ -n "$style" ] && [ $((style & 65664)) -eq "$1" ] && [ "$visible" = "$2" ] || return 1
    local expected=0
    [ "$2" = 1 ] && [ "$1" -ne 128 ] || expected=1
    [ "$hidden" = "$expected" ]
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
taskbar_created() { "$wine" "$broadcast" TaskbarCreated >/dev/null 2>&1 || fail "could not send TaskbarCreated"; }
start_program() {
    "$wine" "$program" "Z:$log" "Z:$cmds" >"$work/out" 2>&1 &
    pid=$!
    x11_track $pid
    POLL_PID=$pid
    poll 30 sh -c "tr -d '\r' <'$log' | grep -qx started" || fail "the program did not start"
}
# Another window becomes active, then the program's form again.
activation_change() {
    xmessage -title refused-other -geometry +700+300 other >/dev/null 2>&1 &
    local other_pid=$!
    x11_track $other_pid
    other_win() { xdotool search --onlyvisible --name '^refused-other$' | head -n1 | grep .; }
    poll 10 other_win || fail "no other window to activate"
    front() {
        xdotool search --onlyvisible --name '^TrayDemo$' | while read -r w; do
            eval "$(xdotool getwindowgeometry --shell "$w")"
            [ "$WIDTH" -eq 200 ] && echo "$w"
        done | head -n1 | grep .
    }
    poll 10 front >/dev/null || fail "no window of the program to activate"
    x11_activate "$(other_win)" || fail "could not activate the other window"
    x11_activate "$(front)" || fail "could not activate the program again"
    kill "$other_pid" 2>/dev/null || true
    wait "$other_pid" 2>/dev/null || true
    x11_forget $other_pid
}

case $case_ in
leave)
    start_program
    # In the tray: an activation change hides the application window.
    activation_change
    poll 10 state_is 65536 0 || fail "with the icon in the tray an activation change did not hide the application window ($(last_state))"
    end_shell
    taskbar_created
    poll 10 state_is 65536 1 || fail "with the shell gone the application window did not come back ($(last_state))"
    activation_change
    state_is 65536 1 || fail "with the shell gone an activation change hid the application window ($(last_state))"
    ;;
start)
    # A Wine program keeps the session's desktop while the shell is ended.
    "$wine" notepad >/dev/null 2>&1 &
    x11_track $!
    poll 20 sh -c 'xdotool search --onlyvisible --name "Notepad" >/dev/null' || fail "notepad did not start"
    end_shell
    start_program
    state_is 65536 1 || fail "with the icon refused the application window lost its taskbar style ($(last_state))"
    activation_change
    state_is 65536 1 || fail "with the icon refused an activation change hid the application window ($(last_state))"
    taskbar_created
    activation_change
    state_is 65536 1 || fail "after a TaskbarCreated with no shell an activation change hid the application window ($(last_state))"
    ;;
*) echo "unknown case '$case_'" >&2; exit 2 ;;
esac
# Its end is what is waited for now, not a failure of the watch.
POLL_PID=''
command quit
poll 20 sh -c "! kill -0 $pid" || fail "the program did not end"
wait "$pid" || fail "the program failed"
x11_forget $pid
echo "check-tray-refused ($case_): all checks passed"
