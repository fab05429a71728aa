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
. "$here/../lib/checks.sh"
[ $# -eq 1 ] || { echo "usage: $0 TRAYDEMO" >&2; exit 2; }
program=$1
x11_require_display
desktop=${PELVORIN_DESKTOP:-icewm}
[ "$desktop" = lxqt ] || { echo "check-lxqt-reachable: not on LXQt ($desktop): skipped"; exit 77; }
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || { echo "check-lxqt-reachable: no session bus for AT-SPI"; exit 1; }
demo_files lxqt-reachable
checks_named check-lxqt-reachable
TIP='Pelvorin tray check'
tray_owner_ready || exit 1

# Accessibility on, as Orca switches it on; lxqt-panel, already running,
# joins the bus when it comes.
a11y_on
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

# The icon docked in the tray (demo_icon_docked), said by the exit code.
icon_docked() { demo_icon_docked >/dev/null; }
has_button() { buttons | grep -qx TrayDemo; }
reachable() { has_button || icon_docked; }
minimised() { xprop -id "$f" _NET_WM_STATE WM_STATE 2>/dev/null | grep -q -e _NET_WM_STATE_HIDDEN -e 'window state: Iconic'; }
yn() { "$@" && echo yes || echo no; }
what() {
    echo "button $(yn has_button), icon $(yn icon_docked), minimised $(yn minimised)," \
        "skips the taskbar $(yn sh -c "xprop -id $f _NET_WM_STATE | grep -q SKIP_TASKBAR")"
}

# A fresh start of the program for round N, with a log of its own; the
# one fail shows ($work/log) is the round's.
start_round() {
    log=$work/log.$1 cmds=$work/cmds.$1
    : >"$cmds"
    ln -sfn "log.$1" "$work/log"
    demo_start "$program"
    poll 20 demo_find_form f --all || fail "no main form"
    poll 20 icon_docked || fail "the icon did not dock into lxqt-panel's tray"
}
# step NAME: one change, then the program must be reachable within 4 s (the
# panel follows the windows' changes a moment later), and still be once
# the windows and the panel have settled.
step() {
    case $1 in
    iconoff | iconon) demo_send "$1"; poll 10 demo_done "$1" || fail "the program did not do '$1'" ;;
    hide+show)
        demo_send hide; poll 10 demo_done hide || fail "the program did not do 'hide'"
        demo_send show; poll 10 demo_done show || fail "the program did not do 'show'"
        ;;
    minimise) xdotool windowminimize "$f"; poll 10 minimised || fail "the form did not minimise" ;;
    esac
    local why=''
    if ! poll 4 reachable; then
        why='not within 4 s'
    elif ! SETTLE_READS=3 SETTLE_GAP=0.3 settled 8 what >/dev/null; then
        why='the panel and the windows did not settle within 8 s'
    elif ! reachable; then
        why='not once settled'
    fi
    if [[ -z $why ]]; then
        say "  after $1: $(what)"
    else
        say "  after $1: $(what): NOT REACHABLE ($why)"
        failures+=("$order: after $1 neither a task bar button nor a docked icon, $why ($(what))")
    fi
}

failures=()
n=0
for order in "iconoff hide+show minimise" "iconoff minimise hide+show" "hide+show iconoff minimise" \
    "hide+show minimise iconoff" "minimise iconoff hide+show" "minimise hide+show iconoff"; do
    n=$((n + 1))
    start_round $n
    say "order $n: $order, then iconon (start: $(what))"
    for s in $order iconon; do step "$s"; done
    demo_quit
done
[ ${#failures[@]} -eq 0 ] || fail "$(printf '%s; ' "${failures[@]}")"
say "all checks passed"
