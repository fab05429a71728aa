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
. "$here/../lib/checks.sh"
nobus=''
if [ "${1:-}" = --no-bus ]; then nobus=1; shift; fi
if [ $# -eq 2 ]; then runner=$1; program=$2; else runner=''; program=$1; fi
x11_require_display
desktop=${PELVORIN_DESKTOP:-icewm}
if [ -n "$nobus" ]; then
    [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || { echo "check-tray: no session bus to take away on $desktop"; exit 77; }
fi

demo_files check-tray
checks_named check-tray
demo_runner=$runner
# Under Wine: what the Windows program does besides (its window's style and
# visibility), and the shell's restart.
[ -z "$runner" ] || . "$here/win32/tray-windows.sh"

# The window that shows the tray on this desktop (an X window of the panel
# process's; several may match, as xdotool finds unmapped ones too).
# Elsewhere: the top-level windows of the X client that owns the tray
# selection (a client's windows share the upper bits of their ids), which
# on GNOME and Cinnamon is the shell itself, and on KDE xembedsniproxy.
[ "$desktop" != gnome-wayland-extensions ] || . "$here/../linux/gnome-shell-lib.sh"
tray_owner_ready || exit 1
tray_hosts() {
    case $desktop in
    icewm) xdotool search --name '^SystemTray$' ;;
    xfce) xdotool search --classname '^xfce4-panel$' ;;
    openbox-tint2) xdotool search --classname '^tint2$' ;;
    openbox-lxpanel) xdotool search --class '^lxpanel$' ;;
    *)
        # Any window of that client's (MATE's tray is an applet inside the
        # panel's window), from one listing of the tree.
        local owner id
        owner=$(tray_owner) || return 0
        for id in $(xwininfo -root -tree | awk '$1 ~ /^0x/ { print $1 }'); do
            [ $((id >> 21)) -ne $((owner >> 21)) ] || echo "$id"
        done
        ;;
    esac
}
# The program's windows docked in the tray and shown there: XEmbed clients
# (_XEMBED_INFO) inside a tray host, viewable and on the screen (xfce's tray
# first places a new icon far outside), of the program's process (the xfce
# panel embeds its own plugins the same way). Under Wine, the icons'
# windows belong to Wine's explorer process: any process then. Where the
# window manager is the tray host (GNOME, Cinnamon) its frames hold the
# program's form too: a docked icon is the one the window manager never
# framed (override-redirect).
tray_icons() {
    for host in $(tray_hosts); do
        xwininfo -children $host_tree -id "$host" | awk '/^ *0x/ { print $1 }'
    done | sort -u | while read -r w; do
        xprop -id "$w" _XEMBED_INFO _NET_WM_PID 2>/dev/null |
            awk -v pid="$owner_pid" '/^_XEMBED_INFO.* = / { x = 1 } /^_NET_WM_PID.* = / && $3 == pid { p = 1 }
                END { exit !(x && (p || pid == "")) }' ||
            continue
        xwininfo -id "$w" | awk -v all="$framed_too" '/Absolute upper-left [XY]:/ && $NF < 0 { off = 1 } /IsViewable/ { v = 1 }
            /Override Redirect State: yes/ { o = 1 } END { exit !(v && !off && (o || all)) }' && echo "$w"
    done
}
# The panels' own host windows hold the icons somewhere below them; the
# owner's windows, every one of them listed, hold them as children.
case $desktop in icewm | xfce | openbox-*) framed_too=1 host_tree=-tree ;; *) framed_too='' host_tree='' ;; esac
icon_count() { tray_icons | grep -c . || true; }
icons_are() { [ "$(icon_count)" -eq "$1" ]; }

unbus=''
[ -z "$nobus" ] || unbus='env -u DBUS_SESSION_BUS_ADDRESS'
# shellcheck disable=SC2086 # the words of a command
demo_start $unbus "$program"
owner_pid=$pid
[ -z "$runner" ] || owner_pid=''

# Plain GNOME has no tray at all: the icon cannot be shown, so nothing may
# take the program away from where the shell lists it, its overview (a
# window that skips the taskbar is left out of it), however activation
# changes; it stays there until the program ends.
if [ "$desktop" = gnome ] || [ "$desktop" = gnome-wayland ]; then
    ! tray_owner >/dev/null || fail "plain GNOME has a tray here"
    poll 20 demo_find_form form || fail "no main form"
    in_overview() {
        bash "$here/../linux/gnome-overview.sh" | grep -q "^$(printf '0x%x' "$form") " && ! skips_taskbar "$form"
    }
    poll 20 in_overview || fail "with no tray the program is not in the overview: $(xprop -id "$form" _NET_WM_STATE)"
    for round in 1 2; do
        activation_change "$form"
        demo_ask_state || fail "no state after the activation changes"
        settled 10 in_overview >/dev/null ||
            fail "round $round: an activation change took the program out of the overview: $(xprop -id "$form" _NET_WM_STATE)"
    done
    demo_send iconoff
    demo_send iconon
    demo_ask_state || fail "no state after switching the icon off and on"
    settled 10 in_overview >/dev/null || fail "switching the icon on again took the program out of the overview"
    demo_quit
    echo "check-tray: no tray on $desktop: the program stayed in the overview"
    exit 0
fi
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
    form=$(demo_form) || fail "no main form"
fi
# Shown: mapped and not minimised (viewable).
hidden() { ! viewable "$form"; }

# While the icon is active the taskbar entry stays away.
[ -z "$form" ] || poll 10 skips_taskbar "$form" || fail "the taskbar entry is there while the icon is active"

# The icon draws its image to fit the size its tray gives it (lxqt-panel
# gives 128 x 128): the middle of the icon's picture is the image's colour.
middle_colour() {
    import -window "$icon" "$work/icon.png" 2>/dev/null &&
        convert "$work/icon.png" -gravity center -crop 1x1+0+0 -format '%[hex:p{0,0}]' info: | cut -c1-6
}
[ -n "$runner" ] || [ "$(settled 10 middle_colour)" = 1450C8 ] ||
    fail "the icon's picture ($(geometry Width) x $(geometry Height)) is $(middle_colour) in the middle, not the image's 1450C8"

# The tooltip, where the tray shows one: the program's own tooltip window
# when the pointer rests on the icon, or, where the tray shows the docked
# window's name as the tooltip (LXQt) or as the StatusNotifierItem's title
# (KDE, through xembedsniproxy), that name. Cinnamon's and GNOME's
# AppIndicator trays show none for a docked icon.
tooltip='Pelvorin tray check'
icon_name() { xprop -id "$icon" _NET_WM_NAME WM_NAME | sed -n 's/^[^=]* = "\(.*\)"$/\1/p' | sort -u; }
sni_titles() {
    local item
    for item in $(sni_items); do sni_title "$item"; done
}
# The item Plasma shows for the icon: the one titled by the tooltip.
sni_item() { sni_item_titled "$tooltip"; }
case $desktop in
lxqt) [ "$(settled 10 icon_name)" = "$tooltip" ] || fail "LXQt's tray shows the icon's name \"$(icon_name)\" as its tooltip" ;;
kde) settled 10 sni_titles | grep -qxF "$tooltip" || fail "Plasma's tray shows the titles \"$(sni_titles)\", not the tooltip" ;;
cinnamon | gnome-extensions | gnome-wayland-extensions) ;;
*)
    # From off the icon onto it, as a hand moves it: a pointer that is there
    # already when the icon docks under it (a check before this one left it
    # there) moves nothing and asks for no tooltip.
    pointer_to $((ix > 640 ? ix - 200 : ix + 200)) $((iy > 400 ? iy - 200 : iy + 200)) || fail "could not move the pointer off the icon"
    pointer_to "$ix" "$iy" || fail "the pointer did not come to the icon"
    # A tooltip window of the program's, shown.
    more_windows() {
        local w
        for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
            xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_TOOLTIP && return 0
        done
        return 1
    }
    [ -n "$runner" ] || poll 10 more_windows || fail "no tooltip over the icon"
    ;;
esac

# Left click: the handler runs and the application comes back. Mutter
# (GNOME) refuses to minimise a window that skips the taskbar (it could not
# be found again): there the form stays shown, and shown after the click.
if [ -n "$form" ] && [ "$desktop" != gnome-extensions ] && [ "$desktop" != gnome-wayland-extensions ]; then
    xdotool windowminimize "$form"
    poll 10 hidden || fail "the form did not minimise"
fi
# send_click BUTTON X Y: a click on the icon at X, Y of the screen, as this
# desktop's tray takes one.
send_click() {
    pointer_to "$2" "$3" || return 1
    case $desktop in
    kde)
        # Plasma's tray draws the item itself; a click there asks the item
        # (xembedsniproxy) over the bus, which clicks the docked window
        # where the pointer is.
        case $1 in 1) method=Activate ;; 3) method=ContextMenu ;; esac
        item=$(sni_item) || return 1
        dbus-send --session --print-reply=literal --dest="${item%%/*}" "/${item#*/}" "org.kde.StatusNotifierItem.$method" \
            int32:"$2" int32:"$3" >/dev/null
        ;;
    gnome-wayland-extensions)
        # The shell takes the click on its own actor and passes it to the
        # docked window; an XTEST click into XWayland never reaches it.
        # Where a real mouse leaves XWayland's pointer is the
        # gnome_wayland.tray check's business.
        shell_pointer_to "$2" "$3" && shell_click "$1"
        ;;
    *) xdotool click "$1" ;;
    esac
}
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
        seen=$(demo_count "$line")
        send_click "$1" "$cx" "$cy" || return 1
        poll 10 demo_logged_more "$line" "$seen" && return 0
        at=$ix,$iy; icon_centre
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] && [ "$ix,$iy" != "$at" ] || return 1
    done
}
click_icon 1 0 0 click || fail "the left click did not reach TryIconOnClick"
[ -z "$form" ] || poll 10 viewable "$form" || fail "the left click did not show the application"

# Right click: the handler gets where on the screen the click was. A tray
# that forwards clicks to its icons (GNOME's, Cinnamon's) gives the place it
# chooses on the icon, not always the pointer's pixel: within the icon, give
# or take 3 pixels.
near_icon() {
    local last x y x0 y0 w h
    last=$(demo_lines | grep '^rightclick .* right noshift$' | tail -n1)
    x=$(echo "$last" | cut -d' ' -f2) y=$(echo "$last" | cut -d' ' -f3)
    x0=$(geometry 'Absolute upper-left X') y0=$(geometry 'Absolute upper-left Y')
    w=$(geometry 'Width:') h=$(geometry 'Height:')
    [ -n "$x" ] && [ -n "$x0" ] && [ "$x" -ge $((x0 - 3)) ] && [ "$x" -le $((x0 + w + 3)) ] &&
        [ "$y" -ge $((y0 - 3)) ] && [ "$y" -le $((y0 + h + 3)) ]
}
rights=$(demo_rightclicks)
icon_centre
send_click 3 $((ix - 1)) $((iy + 1)) || fail "could not right-click the icon"
poll 10 demo_rightclicks_more "$rights" || fail "the right click did not reach TryIconOnRightClick"
near_icon || fail "the right click was reported at $(demo_lines | grep '^rightclick ' | tail -n1 | cut -d' ' -f2-3), the icon is at $(geometry 'Absolute upper-left X'),$(geometry 'Absolute upper-left Y') ($(geometry 'Width:') x $(geometry 'Height:'))"

# During a busy section (a release) a click on the icon is input, and
# dropped: not handled while the section runs, nor after it. The program
# answers the state asked for after the section only once it has handled
# what came before; a click after the section is the icon's again.
clicks=$(demo_count click)
demo_send busy
poll 10 demo_logged "busy start" || fail "the program did not begin its busy section"
icon_centre
send_click 1 "$ix" "$iy" || fail "could not click the icon during the busy section"
poll 20 demo_logged "busy end" || fail "the busy section did not end"
demo_lines | sed -n '/^busy start$/,/^busy end$/p' | grep -qx click && fail "a click was handled during the busy section"
demo_ask_state || fail "no state after the busy section"
[ "$(demo_count click)" -eq "$clicks" ] || fail "a click made during the busy section was handled after it"
click_icon 1 0 0 click || fail "a click after the busy section did not reach TryIconOnClick"

# Under Wine: the shell restarts, and each change of activation hides the
# application window while the icon is active (tests/tray/win32/
# tray-windows.sh). On Linux a tray that restarts is a real one:
# check-tray-hosts.sh and check-panel-restart.sh restart them; and the icon
# stands for the program on the taskbar while it is in a tray: activation
# changes leave the entry away.
if [ -n "$runner" ]; then
    shell_restart
    activation_hides
else
    other_window
    x11_activate "$form" || fail "could not activate the program"
    x11_activate "$other" || fail "could not activate the other window"
    demo_state_now off || fail "an activation change gave the taskbar entry back, as the tray reads it"
    skips_taskbar "$form" || fail "an activation change put the program on the taskbar"
fi

# Switching the icon off removes it and brings the taskbar entry back, also
# after the activation change hid the application window.
demo_send iconoff
poll 10 demo_state_is iconoff on || fail "switching off did not bring the taskbar entry back, as the tray reads it"
[ -z "$runner" ] || windows_after iconoff
poll 10 icons_are 0 || fail "the icon stayed after switching off"
[ -z "$form" ] || poll 10 shows_in_taskbar "$form" || fail "the taskbar entry did not come back"

# HideFromTaskBar on its own.
demo_send hide
poll 10 demo_state_is hide off || fail "HideFromTaskBar True left the taskbar entry, as the tray reads it"
[ -z "$runner" ] || windows_after hide
[ -z "$form" ] || poll 10 skips_taskbar "$form" || fail "HideFromTaskBar True left the taskbar entry"
demo_send show
poll 10 demo_state_is show on || fail "HideFromTaskBar False did not bring the entry back, as the tray reads it"
[ -z "$runner" ] || windows_after show
[ -z "$form" ] || poll 10 shows_in_taskbar "$form" || fail "HideFromTaskBar False did not bring the entry back"

# Ending the program removes an active icon.
demo_send iconon
poll 10 icons_are 1 || fail "the icon did not come back"
demo_quit
poll 10 icons_are 0 || fail "the icon stayed after the program ended"
echo "check-tray: all checks passed"
