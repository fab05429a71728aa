#!/usr/bin/env bash
# A right click on TrayDemo's docked icon reports where it happened: the
# place TrayDemo logs ("rightclick X Y right noshift") is within a few
# pixels of the icon window's rectangle on the screen (xwininfo), on every
# desktop with an embedded (XEmbed) tray ($PELVORIN_DESKTOP, as
# scripts/xsession.sh sets it).
#   check-click-position.sh TRAYDEMO SENDCLICK
# Two clicks, both on the icon:
#   pointer    a real one: the pointer moved onto the icon, and xdotool's
#              click (on KDE Plasma, which draws the icon itself, the
#              pointer at 1200,780 and the item's ContextMenu call with that
#              place, which xembedsniproxy turns into a click on the docked
#              window, moved there)
#   forwarded  the way a tray host forwards a click to the icon's window:
#              synthetic button events (SendClick: XSendEvent) that carry
#              the place, while the pointer itself is far away in a corner
#              of the screen (5,5 where the icon is not there), as under
#              GNOME on Wayland, where XWayland's pointer is stale. A
#              program that reads the pointer when the click arrives
#              instead of the event's place reports the corner.
# The program runs without the session bus, so that it docks into the
# embedded tray wherever one runs (xfce4-panel's StatusNotifier host
# would otherwise keep its right clicks). Exit 77 (skipped) without a
# display or where the desktop has no embedded tray (plain GNOME).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../lib/checks.sh"
[ $# -eq 2 ] || { echo "usage: $0 TRAYDEMO SENDCLICK" >&2; exit 2; }
program=$1 sendclick=$2
x11_require_display
desktop=${PELVORIN_DESKTOP:-icewm}
case $desktop in
gnome | gnome-wayland | bare) echo "check-click-position: $desktop has no embedded tray: skipped"; exit 77 ;;
gnome-wayland-extensions)
    # XTEST clicks never reach the shell there; gnome_wayland.tray clicks
    # with the shell's own pointer, the pointer of XWayland elsewhere.
    echo "check-click-position: on $desktop the shell's pointer clicks (gnome_wayland.tray): skipped"
    exit 77
    ;;
esac
demo_files click-position
checks_named "check-click-position ($desktop)"
TIP='Pelvorin tray check'
# How far off the icon's rectangle a reported place may be.
SLACK=3

demo_start env -u DBUS_SESSION_BUS_ADDRESS "$program"

# The docked icon: the program's window named after the tooltip that the
# window manager never framed (override-redirect), viewable, inside some
# other window (docked, not on the root), and on the screen (xfce's tray
# first places a new icon far outside).
docked_icon() {
    local w
    for w in $(xdotool search --all --pid "$pid" --name "^$TIP\$" 2>/dev/null); do
        xprop -id "$w" _XEMBED_INFO 2>/dev/null | grep -q ' = ' || continue
        xwininfo -id "$w" 2>/dev/null | awk '/Override Redirect State: yes/ { o = 1 } /IsViewable/ { v = 1 }
            /Absolute upper-left [XY]:/ && $NF < 0 { off = 1 } END { exit !(o && v && !off) }' || continue
        [ "$(parent_of "$w")" != "$root" ] || continue
        printf '0x%x\n' "$w"
        return 0
    done
    return 1
}
# The icon's rectangle on the screen: "X Y WIDTH HEIGHT".
rect() {
    xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /Width:/ { w = $NF } /Height:/ { h = $NF } END { if (w == "" || h == "") exit 1; print x, y, w, h }'
}
poll 30 docked_icon || fail "the icon did not dock into the tray"
icon=$(docked_icon)
r=$(settled 10 rect "$icon") || fail "the icon did not come to rest in the tray"
read -r ix iy iw ih <<<"$r"
cx=$((ix + iw / 2)) cy=$((iy + ih / 2))
say "icon $icon at $ix,$iy, $iw x $ih"

# The last right click logged after N of them, as "X Y", within 10 s.
next_rightclick() {
    poll 10 demo_rightclicks_more "$1" || return 1
    demo_lines | grep '^rightclick ' | tail -n1 | awk '$4 == "right" && $5 == "noshift" { print $2, $3 }' | grep .
}
# on_icon X Y: the place is on the icon's rectangle, give or take SLACK.
on_icon() {
    [ "$1" -ge $((ix - SLACK)) ] && [ "$1" -lt $((ix + iw + SLACK)) ] &&
        [ "$2" -ge $((iy - SLACK)) ] && [ "$2" -lt $((iy + ih + SLACK)) ]
}
failures=()
judge() {
    local how=$1 at=$2
    if [ -z "$at" ]; then
        say "$how: no right click logged"
        failures+=("$how: no right click logged")
    elif on_icon $at; then
        say "$how: reported ${at/ /,}, on the icon ($ix,$iy $iw x $ih)"
    else
        say "$how: reported ${at/ /,}, not on the icon ($ix,$iy $iw x $ih)"
        failures+=("$how: the right click was reported at ${at/ /,}, off the icon at $ix,$iy ($iw x $ih)")
    fi
}

# The place to click: the icon's centre. On KDE Plasma the icon shows
# where Plasma's own tray draws it: the click is asked for near the panel's
# corner, and xembedsniproxy moves the docked window under that place.
if [ "$desktop" = kde ]; then px=1200 py=780; else px=$cx py=$cy; fi
# The icon's rectangle is judged as it is after the click (xembedsniproxy
# moves its window to the click).
judge_after() {
    r=$(settled 10 rect "$icon") || fail "the icon did not come to rest after the click"
    read -r ix iy iw ih <<<"$r"
    judge "$1" "$2"
}

# The real click.
n=$(demo_rightclicks)
if [ "$desktop" = kde ]; then
    # Plasma's tray draws the item; a click there asks the item
    # (xembedsniproxy) over the bus, with the place.
    poll 20 sni_item_titled "$TIP" || fail "xembedsniproxy shows no item titled \"$TIP\""
    it=$(sni_item_titled "$TIP")
    pointer_to "$px" "$py" || fail "the pointer did not come to $px,$py"
    dbus-send --session --print-reply=literal --dest="${it%%/*}" "/${it#*/}" org.kde.StatusNotifierItem.ContextMenu \
        int32:"$px" int32:"$py" >/dev/null || fail "the item's ContextMenu call failed"
else
    pointer_to "$px" "$py" || fail "the pointer did not come to the icon"
    xdotool click 3
fi
at=$(next_rightclick "$n") || at=''
judge_after pointer "$at"

# The forwarded click, on the icon's centre where it is now, the pointer in
# the screen's corner farthest from it (5,5 unless the icon is there:
# lxqt-panel and xembedsniproxy keep the docked window at 0,0, below
# everything, and show a picture of it).
cx=$((ix + iw / 2)) cy=$((iy + ih / 2))
read -r sw sh < <(xwininfo -root | awk '/Width:/ { w = $NF } /Height:/ { h = $NF } END { print w, h }')
fx=5 fy=5
[ "$cx" -ge $((sw / 2)) ] || fx=$((sw - 5))
[ "$cy" -ge $((sh / 2)) ] || fy=$((sh - 5))
pointer_to "$fx" "$fy" || fail "the pointer did not go to $fx,$fy"
n=$(demo_rightclicks)
"$sendclick" "$icon" 3 "$cx" "$cy" || fail "could not send the click to the icon's window"
at=$(next_rightclick "$n") || at=''
judge_after "forwarded (pointer at $fx,$fy)" "$at"

demo_quit
[ ${#failures[@]} -eq 0 ] || fail "$(printf '%s; ' "${failures[@]}")"
say "all checks passed"
