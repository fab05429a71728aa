#!/usr/bin/env bash
# Drives TrayDemo on a real desktop (an X display with a panel and its
# tray, as scripts/xsession.sh makes; $PELVORIN_DESKTOP names it): the icon
# in the tray, clicks on it, switching it off, the taskbar presence, and the
# end of the program.
#   check-tray.sh [--no-bus] [RUNNER] PROGRAM   (RUNNER: /usr/lib/wine/wine64 for the .exe)
# --no-bus: the program runs without the session bus the desktop has.
# Exit 77 (skipped) without a display, or with --no-bus where there is no
# bus to remove.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/x11-lib.sh"
nobus=''
if [ "${1:-}" = --no-bus ]; then nobus=1; shift; fi
if [ $# -eq 2 ]; then runner=$1; program=$2; else runner=''; program=$1; fi
x11_require_display
desktop=${PELVORIN_DESKTOP:-icewm}
if [ -n "$nobus" ]; then
    [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || { echo "check-tray: no session bus to take away on $desktop"; exit 77; }
fi

x11_tmpdir work check-tray
log=$work/log
cmds=$work/cmds
: >"$cmds"

fail() {
    echo "check-tray: FAILED: $*" >&2
    echo "--- program log:" >&2; cat "$log" >&2 2>/dev/null || true
    echo "--- program output:" >&2; cat "$work/out" >&2 2>/dev/null || true
    exit 1
}
# The Windows program ends its lines with CR LF.
logged() { tr -d '\r' <"$log" | grep -qx "$1"; }
count_logged() { tr -d '\r' <"$log" | grep -cx "$1" || true; }
# logged_more LINE N: LINE has been logged more than N times.
logged_more() { [ "$(count_logged "$1")" -gt "$2" ]; }
command() { echo "$1" >>"$cmds"; }
# After each command the program logs "COMMAND: exstyle N visible V", the
# application window's extended style and visibility as the system reads
# them back. The last such line of a command:
state_of() { tr -d '\r' <"$log" | grep "^$1: exstyle " | tail -n1; }
# style_after CMD BITS: the style has the TOOLWINDOW (128) or the
# CONTROLPARENT (65536) bit alone of the two; Windows may add others
# (WS_EX_WINDOWEDGE for a captioned window).
style_after() {
    v=$(state_of "$1" | cut -d' ' -f3)
    [ -n "$v" ] && [ $((v & 65664)) -eq "$2" ]
}
# visible_after CMD 0|1: the application window's visibility.
visible_after() { [ "$(state_of "$1" | cut -d' ' -f5)" = "$2" ]; }
# Asks for the state again and waits for the answer. The program handles
# the messages already queued for it (posted ones come before its timer)
# before it reads the command.
ask_state() {
    n=$(grep -c '^state: ' "$log" || true)
    command state
    poll 5 sh -c "[ \$(grep -c '^state: ' '$log') -gt $n ]"
}
# True once the application window is hidden.
app_hidden() { ask_state && visible_after state 0; }
# The shell's TaskbarCreated: under Wine a real broadcast from another
# process; on Linux the demo hands the message to the component's window
# (the Linux shell never sends it: its icons follow a new tray by themselves).
taskbar_created() {
    if [ -n "${TRAY_BROADCAST:-}" ]; then
        "$runner" "$TRAY_BROADCAST" TaskbarCreated >/dev/null 2>&1
    else
        command taskbarcreated
    fi
}

# The window that shows the tray on this desktop (an X window of the panel
# process's; several may match, as xdotool finds unmapped ones too).
tray_hosts() {
    case $desktop in
    icewm) xdotool search --name '^SystemTray$' ;;
    xfce) xdotool search --classname '^xfce4-panel$' ;;
    openbox-tint2) xdotool search --classname '^tint2$' ;;
    openbox-lxpanel) xdotool search --class '^lxpanel$' ;;
    *) echo "check-tray: unknown desktop '$desktop'" >&2; return 1 ;;
    esac
}
# The program's windows docked in the tray and shown there: XEmbed clients
# (_XEMBED_INFO) inside a tray host, viewable and on the screen (xfce's tray
# first places a new icon far outside), of the program's process (the xfce
# panel embeds its own plugins the same way). Under Wine, the icons'
# windows belong to Wine's explorer process: any process then.
tray_icons() {
    for host in $(tray_hosts); do
        xwininfo -children -tree -id "$host" | awk '/^ *0x/ { print $1 }'
    done | sort -u | while read -r w; do
        xprop -id "$w" _XEMBED_INFO _NET_WM_PID 2>/dev/null |
            awk -v pid="$owner_pid" '/^_XEMBED_INFO.* = / { x = 1 } /^_NET_WM_PID.* = / && $3 == pid { p = 1 }
                END { exit !(x && (p || pid == "")) }' ||
            continue
        xwininfo -id "$w" | awk '/Absolute upper-left [XY]:/ && $NF < 0 { off = 1 } /IsViewable/ { v = 1 }
            END { exit !(v && !off) }' && echo "$w"
    done
}
icon_count() { tray_icons | grep -c . || true; }
icons_are() { [ "$(icon_count)" -eq "$1" ]; }

unbus=''
[ -z "$nobus" ] || unbus='env -u DBUS_SESSION_BUS_ADDRESS'
if [ -n "$runner" ]; then
    # The Windows program sees the Unix root as drive Z:.
    $unbus "$runner" "$program" "Z:$log" "Z:$cmds" >"$work/out" 2>&1 &
else
    $unbus "$program" "$log" "$cmds" >"$work/out" 2>&1 &
fi
pid=$!
x11_track $pid
owner_pid=$pid
[ -z "$runner" ] || owner_pid=''

poll 30 logged started || fail "the program did not start"
poll 20 icons_are 1 || fail "expected one icon in the tray, found $(icon_count)"
icon=$(tray_icons | head -n1)
# The icon's centre, read again before each use: a tray may move its icons
# when the panel changes. From xwininfo: xdotool's position is off by the
# frame under xfwm4.
# The centre is taken once the tray has stopped moving the icon (settled).
geometry() { xwininfo -id "$icon" | awk -v k="$1" '$0 ~ k { print $NF }'; }
centre() {
    xwininfo -id "$icon" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /Width:/ {w=$NF} /Height:/ {h=$NF} END {if (w == "" || h == "") exit 1; print x + int(w / 2), y + int(h / 2)}'
}
icon_centre() {
    c=$(settled 5 centre) || fail "the icon did not come to rest in the tray"
    ix=${c% *}
    iy=${c#* }
}
icon_centre

# The main form: the program's window of the form's size.
form=''
if [ -z "$runner" ]; then
    form=$(xdotool search --onlyvisible --pid "$pid" --name '^TrayDemo$' | while read -r w; do
        eval "$(xdotool getwindowgeometry --shell "$w")"
        [ "$WIDTH" -eq 200 ] && echo "$w"
    done | head -n1)
    [ -n "$form" ] || fail "no main form"
fi
skips_taskbar() { xprop -id "$form" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR; }
shows_in_taskbar() { ! skips_taskbar; }
viewable() { xwininfo -id "$form" | grep -q IsViewable; }
hidden() { ! viewable; }

# While the icon is active the taskbar entry stays away.
[ -z "$form" ] || poll 10 skips_taskbar || fail "the taskbar entry is there while the icon is active"

# A tooltip appears when the pointer rests on the icon.
before=$(xwininfo -root -children | grep -c '^ *0x' || true)
pointer_to "$ix" "$iy" || fail "the pointer did not come to the icon"
more_windows() { [ "$(xwininfo -root -children | grep -c '^ *0x')" -gt "$before" ]; }
# Wine makes its tooltip window ahead of time: only the Qt build is checked.
[ -n "$runner" ] || poll 10 more_windows || fail "no tooltip over the icon"

# Left click: the handler runs and the application comes back.
if [ -n "$form" ]; then
    xdotool windowminimize "$form"
    poll 10 hidden || fail "the form did not minimise"
fi
# click_icon BUTTON DX DY LINE: clicks DX, DY off the icon's centre until
# the program logs LINE (with X, Y standing for the pointer). The xfce tray
# moves its icons when a taskbar entry comes or goes, as activation changes
# make it do here: a click that the move took away from the icon is made
# again; one that hit the icon must be logged.
click_icon() {
    tries=3
    while :; do
        icon_centre
        cx=$((ix + $2)); cy=$((iy + $3))
        line=$(echo "$4" | sed "s/X/$cx/; s/Y/$cy/")
        seen=$(count_logged "$line")
        pointer_to "$cx" "$cy" || return 1
        xdotool click "$1"
        poll 10 logged_more "$line" "$seen" && return 0
        at=$ix,$iy; icon_centre
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] && [ "$ix,$iy" != "$at" ] || return 1
    done
}
click_icon 1 0 0 click || fail "the left click did not reach TryIconOnClick"
[ -z "$form" ] || poll 10 viewable || fail "the left click did not show the application"

# Right click: the handler gets the pointer's screen position.
click_icon 3 -1 1 "rightclick X Y right noshift" ||
    fail "the right click did not report $cx $cy (the icon is at $(geometry 'Absolute upper-left X'),$(geometry 'Absolute upper-left Y') now)"

# The shell restarts: the icons it showed are gone, and its TaskbarCreated
# brings the icon back, once, working, with the taskbar entry as it was.
ask_state || fail "no state before the restart"
state_before=$(state_of state | cut -d' ' -f2-)
skipped_before=''
[ -z "$form" ] || skipped_before=$(skips_taskbar && echo yes || echo no)
command forget
poll 10 icons_are 0 || fail "the icon stayed after the shell forgot it"
taskbar_created || fail "could not send TaskbarCreated"
poll 10 icons_are 1 || fail "TaskbarCreated did not bring the icon back once (found $(icon_count))"
# Again while the icon is there: the shell refuses a second add.
taskbar_created || fail "could not send TaskbarCreated"
ask_state || fail "no state after TaskbarCreated"
icons_are 1 || fail "TaskbarCreated with the icon there gave $(icon_count) icons"
[ "$(state_of state | cut -d' ' -f2-)" = "$state_before" ] ||
    fail "TaskbarCreated changed the application window: $state_before, then $(state_of state)"
if [ -n "$form" ]; then
    skipped=$(skips_taskbar && echo yes || echo no)
    [ "$skipped" = "$skipped_before" ] || fail "TaskbarCreated changed the taskbar entry (skipped: $skipped_before, then $skipped)"
fi
icon=$(tray_icons | head -n1)
click_icon 1 0 0 click || fail "the left click on the icon added again did not reach TryIconOnClick"

# Another program becomes active and then this one again: each change of
# activation hides the application window while the icon is active.
xmessage -title check-tray-other -geometry +700+300 other >/dev/null 2>&1 &
x11_track $!
find_other() { xdotool search --onlyvisible --name '^check-tray-other$' | head -n1 | grep .; }
poll 10 find_other || fail "no other window to activate"
other=$(find_other)
# The program's front window: the form (Wine draws it as an X window of the
# form's size too).
front=$form
if [ -z "$front" ]; then
    front=$(xdotool search --onlyvisible --name '^TrayDemo$' | while read -r w; do
        eval "$(xdotool getwindowgeometry --shell "$w")"
        [ "$WIDTH" -eq 200 ] && echo "$w"
    done | head -n1)
    [ -n "$front" ] || fail "no window of the program to activate"
fi
xdotool windowactivate --sync "$other" || fail "could not activate the other window"
xdotool windowactivate --sync "$front" || fail "could not activate the program again"
poll 10 app_hidden || fail "the activation change did not hide the application window"

# Switching the icon off removes it and brings the taskbar entry back, also
# after the activation change hid the application window.
command iconoff
poll 10 style_after iconoff 65536 || fail "switching off did not restore WS_EX_CONTROLPARENT"
visible_after iconoff 1 || fail "switching off left the application window hidden"
poll 10 icons_are 0 || fail "the icon stayed after switching off"
[ -z "$form" ] || poll 10 shows_in_taskbar || fail "the taskbar entry did not come back"

# HideFromTaskBar on its own.
command hide
poll 10 style_after hide 128 || fail "HideFromTaskBar True did not set WS_EX_TOOLWINDOW"
[ -z "$form" ] || poll 10 skips_taskbar || fail "HideFromTaskBar True left the taskbar entry"
command show
poll 10 style_after show 65536 || fail "HideFromTaskBar False did not restore the style"
[ -z "$form" ] || poll 10 shows_in_taskbar || fail "HideFromTaskBar False did not bring the entry back"

# Ending the program removes an active icon.
command iconon
poll 10 icons_are 1 || fail "the icon did not come back"
command quit
poll 20 sh -c "! kill -0 $pid" || fail "the program did not end"
wait "$pid" || fail "the program failed"
x11_forget $pid
poll 10 icons_are 0 || fail "the icon stayed after the program ended"
echo "check-tray: all checks passed"
