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
# After each command the program logs "COMMAND: entry hidden 0|1", whether
# its tray reads the taskbar entry back as hidden; the Windows program goes
# on with " exstyle N visible V", the application window's extended style
# and visibility as the system reads them back. The last such line of a
# command:
state_of() { tr -d '\r' <"$log" | grep "^$1: entry hidden " | tail -n1; }
# entry_after CMD 0|1: the taskbar entry as the tray read it.
entry_after() { [ "$(state_of "$1" | cut -d' ' -f4)" = "$2" ]; }
# Windows: style_after CMD BITS: the style has the TOOLWINDOW (128) or the
# CONTROLPARENT (65536) bit alone of the two; Windows may add others
# (WS_EX_WINDOWEDGE for a captioned window).
style_after() {
    v=$(state_of "$1" | cut -d' ' -f6)
    [ -n "$v" ] && [ $((v & 65664)) -eq "$2" ]
}
# Windows: visible_after CMD 0|1: the application window's visibility.
visible_after() { [ "$(state_of "$1" | cut -d' ' -f8)" = "$2" ]; }
# Asks for the state again and waits for the answer. The program handles
# the messages already queued for it (posted ones come before its timer)
# before it reads the command.
ask_state() {
    n=$(grep -c '^state: ' "$log" || true)
    command state
    poll 5 sh -c "[ \$(grep -c '^state: ' '$log') -gt $n ]"
}
# True once the application window is hidden (Windows).
app_hidden() { ask_state && visible_after state 0; }
# What a restart of the shell does to the icons: they are gone. Under Wine
# the helper deletes the icon from another process, as the shell forgets it.
forget_icons() { "$runner" "$TRAY_BROADCAST" --forget >/dev/null 2>&1; }
# The shell's TaskbarCreated under Wine: a real broadcast from another
# process.
taskbar_created() { "$runner" "$TRAY_BROADCAST" TaskbarCreated >/dev/null 2>&1; }

# The window that shows the tray on this desktop (an X window of the panel
# process's; several may match, as xdotool finds unmapped ones too).
# Elsewhere: the top-level windows of the X client that owns the tray
# selection (a client's windows share the upper bits of their ids), which
# on GNOME and Cinnamon is the shell itself, and on KDE xembedsniproxy.
[ "$desktop" != gnome-wayland-extensions ] || . "$here/../linux/gnome-shell-lib.sh"
cc -O -o "$work/selection-owner" "$here/../../scripts/selection-owner.c" -lX11 || exit 1
tray_owner() { "$work/selection-owner" _NET_SYSTEM_TRAY_S0 2>/dev/null; }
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

# Plain GNOME has no tray at all: the icon cannot be shown, so nothing may
# take the program away from where the shell lists it, its overview (a
# window that skips the taskbar is left out of it), however activation
# changes; it stays there until the program ends.
if [ "$desktop" = gnome ] || [ "$desktop" = gnome-wayland ]; then
    ! tray_owner >/dev/null || fail "plain GNOME has a tray here"
    find_form() {
        form=$(xdotool search --onlyvisible --pid "$pid" --name '^TrayDemo$' | head -n1)
        [ -n "$form" ]
    }
    poll 20 find_form || fail "no main form"
    in_overview() {
        bash "$here/../linux/gnome-overview.sh" | grep -q "^$(printf '0x%x' "$form") " &&
            ! xprop -id "$form" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR
    }
    poll 20 in_overview || fail "with no tray the program is not in the overview: $(xprop -id "$form" _NET_WM_STATE)"
    xmessage -title check-tray-other -geometry +700+300 other >/dev/null 2>&1 &
    x11_track $!
    find_other() { xdotool search --onlyvisible --name '^check-tray-other$' | head -n1 | grep .; }
    poll 10 find_other || fail "no other window to activate"
    for round in 1 2; do
        x11_activate "$(find_other)" || fail "could not activate the other window"
        x11_activate "$form" || fail "could not activate the program again"
        ask_state || fail "no state after the activation changes"
        settled 10 in_overview >/dev/null ||
            fail "round $round: an activation change took the program out of the overview: $(xprop -id "$form" _NET_WM_STATE)"
    done
    command iconoff
    command iconon
    ask_state || fail "no state after switching the icon off and on"
    settled 10 in_overview >/dev/null || fail "switching the icon on again took the program out of the overview"
    command quit
    poll 20 sh -c "! kill -0 $pid" || fail "the program did not end"
    wait "$pid" || fail "the program failed"
    x11_forget $pid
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
    form=$(xdotool search --onlyvisible --pid "$pid" --name '^TrayDemo$' | while read -r w; do
        eval "$(xdotool getwindowgeometry --shell "$w")"
        [ "$WIDTH" -eq 200 ] && echo "$w"
    done | head -n1)
    [ -n "$form" ] || fail "no main form"
fi
skips_taskbar() { xprop -id "$form" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR; }
shows_in_taskbar() { ! skips_taskbar; }
# Shown: mapped and not minimised (a compositing window manager, mutter or
# muffin, may keep a minimised window mapped: its state says it).
viewable() { xwininfo -id "$form" | grep -q IsViewable && ! xprop -id "$form" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN; }
hidden() { ! viewable; }

# While the icon is active the taskbar entry stays away.
[ -z "$form" ] || poll 10 skips_taskbar || fail "the taskbar entry is there while the icon is active"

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
sni_items() {
    dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
        org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
        string:RegisteredStatusNotifierItems | sed -n 's/^ *string "\(.*\)"$/\1/p'
}
sni_title() {
    dbus-send --session --print-reply --dest="${1%%/*}" "/${1#*/}" org.freedesktop.DBus.Properties.Get \
        string:org.kde.StatusNotifierItem string:Title | sed -n 's/^ *variant *string "\(.*\)"$/\1/p'
}
sni_titles() {
    local item
    for item in $(sni_items); do sni_title "$item"; done
}
# The item Plasma shows for the icon: the one titled by the tooltip.
sni_item() {
    local item
    for item in $(sni_items); do
        [ "$(sni_title "$item")" != "$tooltip" ] || { echo "$item"; return 0; }
    done
    return 1
}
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
        seen=$(count_logged "$line")
        send_click "$1" "$cx" "$cy" || return 1
        poll 10 logged_more "$line" "$seen" && return 0
        at=$ix,$iy; icon_centre
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] && [ "$ix,$iy" != "$at" ] || return 1
    done
}
click_icon 1 0 0 click || fail "the left click did not reach TryIconOnClick"
[ -z "$form" ] || poll 10 viewable || fail "the left click did not show the application"

# Right click: the handler gets where on the screen the click was. A tray
# that forwards clicks to its icons (GNOME's, Cinnamon's) gives the place it
# chooses on the icon, not always the pointer's pixel: within the icon, give
# or take 3 pixels.
near_icon() {
    local last x y x0 y0 w h
    last=$(tr -d '\r' <"$log" | grep '^rightclick .* right noshift$' | tail -n1)
    x=$(echo "$last" | cut -d' ' -f2) y=$(echo "$last" | cut -d' ' -f3)
    x0=$(geometry 'Absolute upper-left X') y0=$(geometry 'Absolute upper-left Y')
    w=$(geometry 'Width:') h=$(geometry 'Height:')
    [ -n "$x" ] && [ -n "$x0" ] && [ "$x" -ge $((x0 - 3)) ] && [ "$x" -le $((x0 + w + 3)) ] &&
        [ "$y" -ge $((y0 - 3)) ] && [ "$y" -le $((y0 + h + 3)) ]
}
rights=$(tr -d '\r' <"$log" | grep -c '^rightclick ' || true)
icon_centre
send_click 3 $((ix - 1)) $((iy + 1)) || fail "could not right-click the icon"
poll 10 sh -c "[ \$(tr -d '\r' <'$log' | grep -c '^rightclick ') -gt $rights ]" || fail "the right click did not reach TryIconOnRightClick"
near_icon || fail "the right click was reported at $(tr -d '\r' <"$log" | grep '^rightclick ' | tail -n1 | cut -d' ' -f2-3), the icon is at $(geometry 'Absolute upper-left X'),$(geometry 'Absolute upper-left Y') ($(geometry 'Width:') x $(geometry 'Height:'))"

# The shell restarts (Windows): the icons it showed are gone, and its
# TaskbarCreated brings the icon back, once, working, with the taskbar entry
# as it was. On Linux a tray that restarts is a real one: check-tray-hosts.sh
# and check-panel-restart.sh restart them.
if [ -n "$runner" ]; then
    ask_state || fail "no state before the restart"
    state_before=$(state_of state | cut -d' ' -f2-)
    skipped_before=''
    [ -z "$form" ] || skipped_before=$(skips_taskbar && echo yes || echo no)
    forget_icons || fail "could not make the shell forget the icon"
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
fi

# Another program becomes active and then this one again: under Windows
# each change of activation hides the application window while the icon is
# active.
if [ -n "$runner" ]; then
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
# From a settled state with the application window shown. The left click
# showed it and activated the program, and that activation may hide it
# again (where the program learns of it only after the window shows). Then
# the icon is switched off (which shows the window, with no activation rule
# while it is off), the program activated and left to settle, and the icon
# switched on again: its style change hides the window and shows it,
# unactivated. Under Wine the window manager then gives the shown window
# the focus, an activation change of its own, and the window is hidden
# again: nothing but the rule hides it once it is shown.
app_visible() { ask_state && state_of state | cut -d' ' -f8; }
shown_again=
for _ in 1 2; do
    shown=$(settled 10 app_visible) || fail "the application window's state did not settle"
    [ "$shown" = 1 ] && break
    [ "$shown" = 0 ] || fail "the application window's state reads \"$shown\""
    # Hidden again after it was seen shown with the icon on: only the
    # activation rule does that.
    [ -z "$shown_again" ] || break
    command iconoff
    poll 10 icons_are 0 || fail "the icon stayed after switching off"
    x11_activate "$front" || fail "could not activate the program"
    [ "$(settled 10 app_visible)" = 1 ] || fail "with the icon off the application window did not stay shown"
    command iconon
    poll 10 icons_are 1 || fail "switching on again gave $(icon_count) icons"
    visible_after iconon 1 || fail "switching the icon on again left the application window hidden"
    shown_again=1
done
if [ "$shown" = 1 ]; then
    # The program is made active, whatever it was, and loses the activation
    # to the other window, which keeps it (Qt reports the application
    # inactive only once the focus has stayed away a moment, so the last
    # change always counts).
    x11_activate "$front" || fail "could not activate the program"
    x11_activate "$other" || fail "could not activate the other window"
    poll 10 app_hidden || fail "the activation change did not hide the application window"
fi
else
    # On Linux the icon stands for the program on the taskbar while it is in
    # a tray: activation changes leave the entry away.
    xmessage -title check-tray-other -geometry +700+300 other >/dev/null 2>&1 &
    x11_track $!
    find_other() { xdotool search --onlyvisible --name '^check-tray-other$' | head -n1 | grep .; }
    poll 10 find_other || fail "no other window to activate"
    x11_activate "$form" || fail "could not activate the program"
    x11_activate "$(find_other)" || fail "could not activate the other window"
    ask_state && entry_after state 1 || fail "an activation change gave the taskbar entry back, as the tray reads it"
    skips_taskbar || fail "an activation change put the program on the taskbar"
fi

# Switching the icon off removes it and brings the taskbar entry back, also
# after the activation change hid the application window.
command iconoff
poll 10 entry_after iconoff 0 || fail "switching off did not bring the taskbar entry back, as the tray reads it"
if [ -n "$runner" ]; then
    style_after iconoff 65536 || fail "switching off did not restore WS_EX_CONTROLPARENT"
    visible_after iconoff 1 || fail "switching off left the application window hidden"
fi
poll 10 icons_are 0 || fail "the icon stayed after switching off"
[ -z "$form" ] || poll 10 shows_in_taskbar || fail "the taskbar entry did not come back"

# HideFromTaskBar on its own.
command hide
poll 10 entry_after hide 1 || fail "HideFromTaskBar True left the taskbar entry, as the tray reads it"
[ -z "$runner" ] || style_after hide 128 || fail "HideFromTaskBar True did not set WS_EX_TOOLWINDOW"
[ -z "$form" ] || poll 10 skips_taskbar || fail "HideFromTaskBar True left the taskbar entry"
command show
poll 10 entry_after show 0 || fail "HideFromTaskBar False did not bring the entry back, as the tray reads it"
[ -z "$runner" ] || style_after show 65536 || fail "HideFromTaskBar False did not restore the style"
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
