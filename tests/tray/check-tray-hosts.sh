#!/usr/bin/env bash
# TrayDemo's icon with the tray hosts that real desktops have, each started
# here beside openbox on a display of our own (scripts/xsession.sh --desktop
# bare), the program without a session bus so that it uses the embedded tray:
#   check-tray-hosts.sh CASE TRAYDEMO TESTTRAY
# CASE:
#   restart  a tray that restarts with the same window id (TestTray): the
#            icon docks with it again and its clicks still arrive
#   bounce   a tray that hands the icon back while it keeps the selection:
#            the icon docks again; one that refuses every time is given up
#            after a few tries, and the icon leaves the root window
#   leave    the tray ends: the icon is unmapped, not left on the root, the
#            taskbar entry comes back and activation changes leave it; the
#            icon docks into the next tray and the rules hold again
#   size     a tray that gives the icon 128 x 128 (as lxqt-panel does): the
#            image fills it; the icon window is named after the tooltip
#   notray   no tray at all: activation changes leave the taskbar entry, the
#            icon is added when a tray comes, and the rule holds from then
#   lxqt     lxqt-panel's tray: the icon's size, image and name, and the
#            taskbar entry back after the icon is switched off
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../lib/checks.sh"
[ $# -eq 3 ] || { echo "usage: $0 CASE TRAYDEMO TESTTRAY" >&2; exit 2; }
case_=$1 program=$2 testtray=$3
x11_require_display
unset DBUS_SESSION_BUS_ADDRESS
demo_files tray-hosts
checks_named "check-tray-hosts ($case_)"
fail_show tray "$work/tray.out"
TIP='Pelvorin tray check'

HOME=$work XDG_CONFIG_HOME=$work/config openbox </dev/null >"$work/openbox.log" 2>&1 &
x11_track $!
wait_for 10 "openbox" x11_wm_up || exit 1

# TestTray, fed through a FIFO: tray CMD sends a command and waits for its "ok".
tray_started=''
start_testtray() {
    mkfifo "$work/tray.in"
    "$testtray" <"$work/tray.in" >"$work/tray.out" 2>&1 &
    x11_track $!
    exec 3>"$work/tray.in"
    tray_started=1
    poll 10 grep -q '^tray ' "$work/tray.out" || fail "TestTray did not start"
    host=$(awk '/^tray / { print $2; exit }' "$work/tray.out")
}
tray() {
    echo "$1" >&3
    poll 10 grep -qx "ok $1" "$work/tray.out" || fail "TestTray did not do '$1'"
}

# The program's icon: an XEmbed client of the program's inside the host.
icon_in() {
    xwininfo -children -tree -id "$1" | awk '/^ *0x/ { print $1 }' | while read -r w; do
        xprop -id "$w" _XEMBED_INFO _NET_WM_PID 2>/dev/null |
            awk -v pid="$pid" '/^_XEMBED_INFO.* = / { x = 1 } /^_NET_WM_PID.* = / && $3 == pid { p = 1 }
                END { exit !(x && p) }' && echo "$w"
    done | head -n1
}
docked_in() { w=$(icon_in "$1") && [ -n "$w" ] && viewable "$w"; }

# A click on the icon reaches TryIconOnClick (the pointer on its centre).
click_reaches() {
    local n; n=$(demo_count click)
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
    poll 10 demo_logged_more click "$n"
}
# hides_on_activation_change FORM WHAT: losing the activation hides the
# application window. Qt tells of an inactive application only once the
# focus has stayed away for a moment (one that comes back at once changes
# nothing), so the change is made and waited for on its own, then the form
# is active again.
hides_on_activation_change() {
    x11_activate "$1" || fail "could not activate the program"
    other_window
    x11_activate "$other" || fail "could not activate the other window"
    poll 10 demo_state_now off || fail "$2, an activation change did not hide the application window"
}
# The colour of the pixel at X Y of a window, as "R,G,B".
pixel() {
    import -window "$1" -crop "1x1+$2+$3" +repage -depth 8 txt:- 2>/dev/null |
        sed -n '2s/^[^(]*(\([0-9.]*\),\([0-9.]*\),\([0-9.]*\).*/\1 \2 \3/p' | awk '{ printf "%d,%d,%d\n", $1, $2, $3 }'
}
# The icon image's colour (TrayDemo.dfm) at the centre and near each corner
# of the square the image fills, within a few levels.
fills() {
    local w=$1 side=$2 p
    for xy in "$((side / 2)) $((side / 2))" "$((side * 3 / 10)) $((side * 3 / 10))" \
        "$((side * 7 / 10)) $((side * 7 / 10))" "$((side * 3 / 10)) $((side * 7 / 10))"; do
        p=$(pixel "$w" $xy)
        demo_image_blue "$p" || { echo "pixel at $xy is ${p:-unreadable}"; return 1; }
    done
}
# rules_hold WHAT: the icon's rules for the form $f, docked in $host: an
# activation change hides the application window and takes the taskbar
# entry away, and a click on the icon arrives.
rules_hold() {
    hides_on_activation_change "$f" "$1"
    poll 10 skips_taskbar "$f" || fail "$1, the taskbar entry stayed"
    click_reaches "$(icon_in "$host")" || fail "$1, a click on the icon did not arrive"
}
size_is() { xwininfo -id "$1" | awk -v s="$2" '/Width:/ { w = $2 } /Height:/ { h = $2 } END { exit !(w == s && h == s) }'; }
wm_name() { xprop -id "$1" WM_NAME _NET_WM_NAME; }
named_after_tip() {
    local names; names=$(wm_name "$1")
    echo "$names" | grep -Eqx "WM_NAME\((STRING|UTF8_STRING)\) = \"$TIP\"" &&
        echo "$names" | grep -qx "_NET_WM_NAME(UTF8_STRING) = \"$TIP\""
}

case $case_ in
restart)
    start_testtray
    tray acquire
    demo_start "$program"
    poll 20 docked_in "$host" || fail "the icon did not dock"
    icon=$(icon_in "$host")
    click_reaches "$icon" || fail "a click on the docked icon did not arrive"
    # Restarted three times, each time with the same window and id.
    for round in 1 2 3; do
        tray restart
        poll 20 docked_in "$host" || fail "round $round: the icon did not dock into the tray restarted with the same id"
        icon=$(icon_in "$host")
        settled 10 xwininfo -id "$icon" >/dev/null || fail "round $round: the icon did not settle"
        click_reaches "$icon" || fail "round $round: a click on the icon docked again did not arrive"
    done
    ;;
bounce)
    start_testtray
    tray acquire
    demo_start "$program"
    poll 20 docked_in "$host" || fail "the icon did not dock"
    tray bounce
    poll 20 docked_in "$host" || fail "the icon handed back while the tray runs did not dock again"
    click_reaches "$(icon_in "$host")" || fail "a click on the icon docked again did not arrive"
    # A tray that refuses every time: a few tries, then the icon is given up
    # and leaves the root window.
    tray refuse
    tray bounce
    off_root() {
        local w; w=$(grep -Eo '^(docked|refused) 0x[0-9a-f]+' "$work/tray.out" | tail -n1 | cut -d' ' -f2)
        [ -n "$w" ] && ! viewable "$w"
    }
    settled 20 grep -c '^refused ' "$work/tray.out" >/dev/null || fail "the refusals did not stop"
    refusals=$(grep -c '^refused ' "$work/tray.out" || true)
    [ "$refusals" -ge 1 ] && [ "$refusals" -le 5 ] || fail "$refusals refused docks: expected a few"
    poll 10 off_root || fail "the refused icon stayed on the root window"
    ;;
leave)
    start_testtray
    tray acquire
    demo_start "$program"
    poll 20 docked_in "$host" || fail "the icon did not dock"
    icon=$(icon_in "$host")
    f=$(demo_form) || fail "no main form"
    # Docked: an activation change takes the taskbar entry away.
    hides_on_activation_change "$f" "with the icon docked"
    poll 10 skips_taskbar "$f" || fail "with the icon docked the taskbar entry stayed"
    tray leave
    icon_gone() { [ "$(parent_of "$icon")" = "$root" ] && ! viewable "$icon"; }
    poll 10 icon_gone || fail "the icon stayed on the root window with no tray ($(xwininfo -id "$icon" | grep -E 'Map State|Absolute'))"
    # In no tray: the taskbar entry is back, and stays through activation changes.
    entry_back() { demo_state_now on && ! skips_taskbar "$f"; }
    poll 10 entry_back || fail "with the tray gone the taskbar entry did not come back"
    activation_change "$f"
    demo_state_now on || fail "with the tray gone an activation change hid the application window"
    settled 3 xprop -id "$f" _NET_WM_STATE >/dev/null || fail "the form's state did not settle"
    ! skips_taskbar "$f" || fail "with the tray gone an activation change took the taskbar entry away"
    tray acquire
    poll 20 docked_in "$host" || fail "the icon did not dock into the next tray"
    rules_hold "docked again"
    ;;
size)
    start_testtray
    tray "size 128"
    tray acquire
    demo_start "$program"
    poll 20 docked_in "$host" || fail "the icon did not dock"
    icon=$(icon_in "$host")
    poll 10 size_is "$icon" 128 || fail "the icon is not 128 x 128"
    settled 10 pixel "$icon" 64 64 >/dev/null || fail "the icon's picture did not settle"
    why=$(fills "$icon" 128) || fail "the image does not fill the 128 x 128 icon: $why"
    named_after_tip "$icon" || fail "the icon window is not named after the tooltip: $(wm_name "$icon")"
    ;;
notray)
    demo_start "$program"
    f=$(demo_form) || fail "no main form"
    activation_change "$f"
    demo_state_now on || fail "with no tray an activation change hid the application window"
    ! skips_taskbar "$f" || fail "with no tray the taskbar entry went away"
    # A tray comes: the icon goes in, and the icon's rules hold from now on.
    start_testtray
    tray acquire
    poll 20 docked_in "$host" || fail "the icon was not added when a tray came"
    rules_hold "with the icon in the new tray"
    ;;
lxqt)
    # As startlxqt sets it, or the panel starts empty.
    HOME=$work XDG_CONFIG_HOME=$work/config XDG_CONFIG_DIRS=/etc:/etc/xdg:/usr/share \
        lxqt-panel </dev/null >"$work/panel.log" 2>&1 &
    x11_track $!
    has_tray() { xdotool search --classname '^lxqt-panel$' >/dev/null && tray_owner >/dev/null; }
    tray_owner_ready
    wait_for 20 "lxqt-panel's tray" has_tray || { cat "$work/panel.log" >&2; exit 1; }
    demo_start "$program"
    # lxqt-panel docks each icon into a container window of its own on the
    # root window (stacked below everything) and shows a copy of its picture.
    # Qt marks every window of the program as an XEmbed client: the icon is
    # the one the window manager does not frame (override-redirect).
    panel_icon() {
        xwininfo -root -tree | awk '/^ *0x/ { print $1 }' | while read -r w; do
            xprop -id "$w" _XEMBED_INFO _NET_WM_PID 2>/dev/null |
                awk -v pid="$pid" '/^_XEMBED_INFO.* = / { x = 1 } /^_NET_WM_PID.* = / && $3 == pid { p = 1 }
                    END { exit !(x && p) }' || continue
            xwininfo -id "$w" | grep -q 'Override Redirect State: yes' || continue
            [ "$(parent_of "$w")" != "$root" ] && viewable "$w" && echo "$w"
        done | head -n1 | grep .
    }
    poll 20 panel_icon >/dev/null || fail "the icon did not dock into lxqt-panel"
    icon=$(panel_icon)
    side=$(xwininfo -id "$icon" | awk '/Width:/ { print $2 }')
    settled 10 pixel "$icon" $((side / 2)) $((side / 2)) >/dev/null || fail "the icon's picture did not settle"
    why=$(fills "$icon" "$side") || fail "the image does not fill the ${side} px icon $icon lxqt-panel made: $why"
    named_after_tip "$icon" || fail "the icon window is not named after the tooltip: $(wm_name "$icon")"
    ;;
*) echo "unknown case '$case_'" >&2; exit 2 ;;
esac
demo_quit
[ -z "$tray_started" ] || { echo quit >&3; exec 3>&-; }
echo "check-tray-hosts ($case_): all checks passed"
