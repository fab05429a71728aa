#!/usr/bin/env bash
# On LXQt (scripts/xsession.sh --desktop lxqt) TrayDemo can always be found
# again: after every step of switching its icon off, HideFromTaskBar True
# then False ("hide", "show"), minimising the form and switching the icon
# on again, lxqt-panel shows a task bar button for it, or its icon is
# docked in the panel's tray.
#   check-lxqt-reachable.sh TRAYDEMO
# Each order of the three changes (icon off, hide + show, minimise), then
# the icon on, from a fresh start of the program (icon on and docked).
# What the panel shows is read from the panel itself: its task bar buttons
# through its accessible tree (lxqt_taskbar.py, over AT-SPI; the panel joins
# the accessibility bus when it comes), the icon as a viewable window of the
# program's inside a window of the tray's client. LXQt's task bar adds a
# button only when a window that does not skip the taskbar is mapped or
# first listed: a window that stops skipping it while mapped gets none.
# Exit 77 (skipped) without a display or on another desktop.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/x11-lib.sh"
[ $# -eq 1 ] || { echo "usage: $0 TRAYDEMO" >&2; exit 2; }
program=$1
x11_require_display
desktop=${PELVORIN_DESKTOP:-icewm}
[ "$desktop" = lxqt ] || { echo "check-lxqt-reachable: not on LXQt ($desktop): skipped"; exit 77; }
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || { echo "check-lxqt-reachable: no session bus for AT-SPI"; exit 1; }
x11_tmpdir work lxqt-reachable
TIP='Pelvorin tray check'

# Helpers of this check's own (the shared ones are being gathered into one
# sourced library).
fail() {
    echo "check-lxqt-reachable: FAILED: $*" >&2
    echo "--- program log:" >&2; cat "$log" >&2 2>/dev/null || true
    echo "--- program output:" >&2; cat "$work/out" >&2 2>/dev/null || true
    exit 1
}
say() { echo "check-lxqt-reachable: $*"; }
logged() { grep -qx "$1" "$log"; }
command() { echo "$1" >>"$cmds"; }
# After a command the program logs a line that starts with it.
done_cmd() { grep -q "^$1: " "$log"; }
cc -O -o "$work/selection-owner" "$here/../../scripts/selection-owner.c" -lX11 || exit 1
tray_owner() { "$work/selection-owner" _NET_SYSTEM_TRAY_S0 2>/dev/null; }

# Accessibility on, as Orca switches it on; lxqt-panel, already running,
# joins the bus when it comes.
/usr/libexec/at-spi-bus-launcher --launch-immediately &
x11_track $!
bus_ready() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus | grep -q 'boolean true'
}
wait_for 10 "the accessibility bus" bus_ready || exit 1
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null || fail "cannot switch accessibility on"
# One reader for the whole check, asked again for each read.
coproc TASKBAR { exec /usr/bin/python3 "$here/lxqt_taskbar.py" --serve; }
x11_track $TASKBAR_PID
# Plain descriptors: bash keeps a coprocess's own from pipelines.
exec 7<&"${TASKBAR[0]}" 8>&"${TASKBAR[1]}"
buttons() {
    local line
    echo >&8
    while IFS= read -r -t 20 line <&7; do
        case $line in
        --end) return 0 ;;
        --none) return 1 ;;
        *) printf '%s\n' "$line" ;;
        esac
    done
    return 1
}
wait_for 20 "lxqt-panel on the accessibility bus" buttons || exit 1

root=$(xwininfo -root | awk '/Window id:/ { print $4 }')
parent_of() { xwininfo -children -id "$1" 2>/dev/null | awk '/Parent window id:/ { print $4 }'; }
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }
# The icon, docked: a viewable override-redirect XEmbed window of the
# program's, named after the tooltip, inside a window of the tray's client.
icon_docked() {
    local w a o
    o=$(tray_owner) || return 1
    for w in $(xdotool search --all --pid "$pid" --name "^$TIP\$" 2>/dev/null); do
        xprop -id "$w" _XEMBED_INFO 2>/dev/null | grep -q ' = ' || continue
        xwininfo -id "$w" 2>/dev/null | grep -q 'Override Redirect State: yes' || continue
        viewable "$w" || continue
        a=$(parent_of "$w")
        while [ -n "$a" ] && [ "$a" != "$root" ]; do
            [ $((a >> 21)) -ne $((o >> 21)) ] || return 0
            a=$(parent_of "$a")
        done
    done
    return 1
}
has_button() { buttons | grep -qx TrayDemo; }
reachable() { has_button || icon_docked; }
form() {
    xdotool search --pid "$pid" --name '^TrayDemo$' 2>/dev/null | while read -r w; do
        eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)"
        [ "${WIDTH:-0}" -eq 200 ] && echo "$w"
    done | head -n1 | grep .
}
minimised() { xprop -id "$f" _NET_WM_STATE WM_STATE 2>/dev/null | grep -q -e _NET_WM_STATE_HIDDEN -e 'window state: Iconic'; }
yn() { "$@" && echo yes || echo no; }
what() {
    echo "button $(yn has_button), icon $(yn icon_docked), minimised $(yn minimised)," \
        "skips the taskbar $(yn sh -c "xprop -id $f _NET_WM_STATE | grep -q SKIP_TASKBAR")"
}

start_program() {
    log=$work/log.$1 cmds=$work/cmds.$1
    : >"$cmds"
    "$program" "$log" "$cmds" >"$work/out" 2>&1 &
    pid=$!
    x11_track $pid
    POLL_PID=$pid
    poll 30 logged started || fail "the program did not start"
    poll 20 form >/dev/null || fail "no main form"
    f=$(form)
    poll 20 icon_docked || fail "the icon did not dock into lxqt-panel's tray"
}
end_program() {
    POLL_PID=''
    command quit
    poll 20 sh -c "! kill -0 $pid" || fail "the program did not end"
    wait "$pid" || fail "the program failed"
    x11_forget $pid
}
# step NAME: one change, then the program must be reachable within 4 s (the
# panel follows the windows' changes a moment later), and still be once
# the windows and the panel have settled.
step() {
    case $1 in
    iconoff | iconon) command "$1"; poll 10 done_cmd "$1" || fail "the program did not do '$1'" ;;
    hide+show)
        command hide; poll 10 done_cmd hide || fail "the program did not do 'hide'"
        command show; poll 10 done_cmd show || fail "the program did not do 'show'"
        ;;
    minimise) xdotool windowminimize "$f"; poll 10 minimised || fail "the form did not minimise" ;;
    esac
    if poll 4 reachable && SETTLE_READS=3 SETTLE_GAP=0.3 settled 8 what >/dev/null && reachable; then
        say "  after $1: $(what)"
    else
        say "  after $1: $(what): NOT REACHABLE"
        failures+=("$order: after $1 neither a task bar button nor a docked icon ($(what))")
    fi
}

failures=()
n=0
for order in "iconoff hide+show minimise" "iconoff minimise hide+show" "hide+show iconoff minimise" \
    "hide+show minimise iconoff" "minimise iconoff hide+show" "minimise hide+show iconoff"; do
    n=$((n + 1))
    start_program $n
    say "order $n: $order, then iconon (start: $(what))"
    for s in $order iconon; do step "$s"; done
    end_program
done
[ ${#failures[@]} -eq 0 ] || fail "$(printf '%s; ' "${failures[@]}")"
say "all checks passed"
