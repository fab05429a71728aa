#!/usr/bin/env bash
# os::sni::Item (driven through SniProbe) with the StatusNotifier host of the
# desktop this runs on (scripts/xsession.sh; $PELVORIN_DESKTOP names it):
#   sni_on_desktop.sh SNIPROBE
# - the watcher lists the item once it is registered;
# - the host shows the item's image (a square of one colour, found on the
#   screen) and shows the new one after a change;
# - the host reads the tooltip again after a change (its Get/GetAll calls
#   to the item, seen on the bus);
# - a real click on the icon's place in the panel reaches the program with a
#   position on the icon: left, middle and, where the host sends it, right;
# - the host restarts: the item hears gone, then placed, the icon is shown
#   again and a click still arrives;
# - the item destroyed: the watcher drops it and the icon leaves the panel.
# Exit 77 (skipped) without a display, a session bus or a host on it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/x11-lib.sh"
[[ $# -eq 1 ]] || { echo "usage: $0 SNIPROBE" >&2; exit 2; }
probe=$1
x11_require_display
desktop=${PELVORIN_DESKTOP:-unknown}
[[ -n ${DBUS_SESSION_BUS_ADDRESS:-} ]] || { echo "no session bus on $desktop: skipped"; exit 77; }
# The host's screen is read back through X; XWayland shows only its own
# windows. The shell docks the program's icon in its X tray there
# (gnome_wayland.tray), the same host as on X11 (gnome-extensions).
case $desktop in
gnome-wayland*) echo "the screen of $desktop cannot be read through X: skipped"; exit 77 ;;
esac

WATCHER=org.kde.StatusNotifierWatcher
bus() { dbus-send --session --print-reply --reply-timeout=5000 "$@"; }
watcher_get() {
    bus --dest=$WATCHER /StatusNotifierWatcher org.freedesktop.DBus.Properties.Get string:$WATCHER "string:$1"
}
host_registered() { watcher_get IsStatusNotifierHostRegistered | grep -q 'boolean true'; }
has_owner() {
    bus --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner "string:$1" | grep -q 'boolean true'
}
# Where nothing owns the watcher's name, no host will come (plain GNOME,
# Cinnamon): skipped at once. A watcher's host may still be starting.
has_owner $WATCHER || { echo "no StatusNotifierWatcher on $desktop's bus: skipped"; exit 77; }
poll 20 host_registered || { echo "a StatusNotifierWatcher but no host on $desktop: skipped"; exit 77; }

x11_tmpdir work sni
log=$work/log
: >"$log"
mkfifo "$work/in"
FAIL_PREFIX="sni_on_desktop ($desktop): FAILED"
fail_show "probe log" "$log"
fail_show "probe output" "$work/out"
# Opened both ways first: an open for writing alone would wait for a reader.
exec 3<>"$work/in"
# Not through x11_start: a job sent to the background from a function has
# its standard input replaced by /dev/null.
"$probe" "$log" <"$work/in" >"$work/out" 2>&1 &
x11_track $!
POLL_PID=$!
command() { echo "$*" >&3; }
lines() { wc -l <"$log"; }
# new_line N PATTERN: a line after the first N matches PATTERN (grep -E);
# the first such line is printed.
new_line() { tail -n +"$(($1 + 1))" "$log" | grep -m1 -E "$2"; }
# ask N COMMAND PATTERN: the answer to COMMAND, a line after the first N.
ask() {
    local n=$(lines)
    command "$1"
    poll 10 new_line "$n" "$2" || fail "no answer to '$1'"
    new_line "$n" "$2"
}

# Colours whose channels are all 0 or 255: a host's highlight leaves them.
PINK=ff00ff BLUE=00ffff TIP='Pelvorin notification check'
command image $PINK
command tip "$TIP"
[[ $(ask register '^register ') == 'register 1' ]] || fail "Register refused with a host on the bus"
name=$(grep -m1 '^name ' "$log" | cut -d' ' -f2)
[[ $name =~ ^org\.kde\.StatusNotifierItem-[0-9]+-[0-9]+$ ]] || fail "the item's bus name is '$name'"
listed() { watcher_get RegisteredStatusNotifierItems | grep -q "\"$name\(/StatusNotifierItem\)\?\""; }
wait_for 10 "the watcher to list $name" listed || fail "the watcher does not list $name"
echo "listed by the watcher: $name"

# Where the host shows a colour: the box its pixels fill on the screen,
# "X Y W H", with the pointer away from the panel (Plasma brightens the icon
# under the pointer).
place_of() {
    xdotool mousemove 640 300
    ask "locate $1" '^locate ' | sed -n 's/^locate \([0-9]* [0-9]* [0-9]* [0-9]* [0-9]*\)$/\1/p' | grep .
}
# A square of the icon's colour: at least 8 x 8, at most 128 x 128, and
# filled (scaled edges may blend), so that stray pixels elsewhere do not count.
shown() {
    local x y w h n
    read -r x y w h n < <(place_of "$1") || return 1
    ((w >= 8 && h >= 8 && w <= 128 && h <= 128 && n * 10 >= w * h * 8)) && echo "$x $y $w $h"
}
absent() { xdotool mousemove 640 300; [[ $(ask "locate $1" '^locate ') == 'locate none' ]]; }
box=$(settled 20 shown $PINK) || fail "the host shows no $PINK icon"
echo "the host shows the image at $box (x y w h)"

# The host reads the item again after a change: the calls it makes to the
# item's connection, seen on the bus.
owner=$(bus --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetNameOwner "string:$name" | sed -n 's/.*string "\(.*\)"/\1/p')
[[ -n $owner ]] || fail "no owner for $name"
dbus-monitor --session "type='method_call',destination='$owner'" >"$work/monitor" 2>&1 &
x11_track $!
poll 5 grep -q NameAcquired "$work/monitor" || fail "dbus-monitor did not start"
command image $BLUE
wait_for 20 "the host to show the new image" eval "shown $BLUE >/dev/null && absent $PINK" ||
    fail "the host did not change the icon to $BLUE"
box=$(settled 20 shown $BLUE) || fail "the new icon does not stay"
echo "the host shows the new image at $box"
# Reads of the tooltip: a Get of ToolTip, or a GetAll of the item's
# interface. GNOME Shell's AppIndicator extension shows no tooltips: it
# reads the Title (the icon's accessible name), which changes with it.
tip_property=ToolTip
[[ $desktop != gnome-extensions ]] || tip_property=Title
tooltip_reads() {
    awk -v prop="string \"$tip_property\"" '/^method call/ { all = /member=GetAll$/; get = /member=Get$/; next }
         all && /string "org.kde.StatusNotifierItem"/ { c++; all = 0 }
         get && index($0, prop) { c++; get = 0 }
         END { print c + 0 }' "$work/monitor"
}
# The reads the image change brought are over first.
reads_before=$(settled 10 tooltip_reads) || fail "the host keeps reading the item"
command tip "$TIP, changed"
wait_for 10 "the host to read the tooltip" eval '(($(tooltip_reads) > reads_before))' ||
    fail "the host did not read the new tooltip"
tip=$(bus --dest="$name" /StatusNotifierItem org.freedesktop.DBus.Properties.Get \
    string:org.kde.StatusNotifierItem string:ToolTip)
grep -qF "\"$TIP, changed\"" <<<"$tip" || fail "the item's ToolTip is not the new text: $tip"
echo "the host read the new tooltip"

# click BUTTON NAME: a real click on the middle of the icon; the item hears
# NAME with a position on the icon (within 4 pixels of its box).
# mate-panel 1.26 gives every click the same position: the corner of its
# panel where a menu would open below (or beside) it, in the panel's own
# coordinates, wherever the icon is: (0, the panel's height) on a panel
# across the top or bottom. There the position is that corner.
panel_of_box() {
    # The mate-panel window holding the icon: "WIDTH HEIGHT".
    xwininfo -root -tree | awk -v bx="$bx" -v by="$by" '/"mate-panel"/ {
        if (match($0, /[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+/)) {
            split(substr($0, RSTART, RLENGTH), g, /[x+]/)
            if (bx >= g[3] && bx < g[3] + g[1] && by >= g[4] && by < g[4] + g[2]) { print g[1], g[2]; exit }
        }
    }' | grep .
}
click_near() {
    local line x y pw ph
    line=$(new_line "$1" "^click $2 ") || return 1
    read -r _ _ x y <<<"$line"
    if [[ $desktop == mate ]]; then
        read -r pw ph < <(panel_of_box) || return 1
        if ((pw >= ph)); then ((x == 0 && y == ph)); else ((x == pw && y == 0)); fi
    else
        ((x >= bx - 4 && x < bx + bw + 4 && y >= by - 4 && y < by + bh + 4))
    fi
}
# click BUTTON NAME [REPEAT]: REPEAT clicks in a row (a double click: 2).
click() {
    local n=$(lines)
    pointer_to $cx $cy || fail "the pointer does not reach the icon"
    xdotool click --repeat "${3:-1}" --delay 60 "$1"
    wait_for 10 "a $2 click" click_near "$n" "$2" || fail "no $2 click on the icon ($box) reached the item"
    echo "$2 click: $(new_line "$n" "^click $2 ")"
    # Whatever the host opened for it (a menu of its own) goes.
    xdotool key Escape
}
clicks() {
    read -r bx by bw bh <<<"$box"
    cx=$((bx + bw / 2)) cy=$((by + bh / 2))
    case $desktop in
    gnome-extensions)
        # GNOME Shell's AppIndicator extension calls Activate on a double
        # click only (a single one toggles the item's D-Bus menu), and never
        # calls ContextMenu: a right click toggles that menu too.
        click 1 left 2
        ;;
    *) click 1 left ;;
    esac
    [[ ${1:-} == --left ]] && return
    click 2 middle
    case $desktop in
    xfce)
        # xfce4-panel 4.18's tray never calls ContextMenu: a right click opens
        # the item's D-Bus menu if it has one, else the panel's own plugin menu.
        echo "right click: not sent to items by xfce4-panel" ;;
    gnome-extensions) echo "right click: not sent to items by the AppIndicator extension" ;;
    *) click 3 right ;;
    esac
}
clicks

# The host restarts. Plasma's and LXQt's hosts have a name of their own on
# the bus; xfce4-panel's watcher and host are one, in its tray plugin, and
# the panel restarts itself (the plugin with it).
host_pid() {
    local host
    host=$(bus --dest=org.freedesktop.DBus / org.freedesktop.DBus.ListNames |
        grep -o '"org.kde.StatusNotifierHost-[^"]*"' | head -n1 | tr -d '"')
    [[ -n $host ]] || return 1
    bus --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetConnectionUnixProcessID "string:$host" |
        sed -n 's/.*uint32 //p'
}
n=$(lines)
if [[ $desktop == xfce ]]; then
    xfce4-panel --restart
elif [[ $desktop == gnome-extensions ]]; then
    # The extension's watcher and host live in the shell: the extension is
    # switched off and on again.
    extension() {
        gdbus call --session --dest org.gnome.Shell.Extensions --object-path /org/gnome/Shell/Extensions \
            --method "org.gnome.Shell.Extensions.$1" ubuntu-appindicators@ubuntu.com >/dev/null
    }
    extension DisableExtension || fail "the AppIndicator extension cannot be switched off"
    wait_for 10 "the watcher to go" eval '! has_owner $WATCHER' || fail "the watcher stays with the extension off"
    extension EnableExtension || fail "the AppIndicator extension cannot be switched on again"
    echo "the AppIndicator extension switched off and on"
elif [[ $desktop == mate ]]; then
    # The host is mate-panel's notification area applet, a process of its
    # own that the panel starts (through the bus): ended, the panel asks
    # whether to reload it, and does on Return.
    hpid=$(host_pid) || fail "no host process on the bus"
    kill "$hpid"
    wait_for 10 "the host ($hpid) to end" eval "! kill -0 $hpid" || fail "the host ($hpid) did not end"
    reload_dialog() {
        local w
        for w in $(xdotool search --onlyvisible --name '^Error$' 2>/dev/null); do
            xprop -id "$w" WM_CLASS 2>/dev/null | grep -q '"mate-panel"' && { echo "$w"; return 0; }
        done
        return 1
    }
    dialog=$(poll 10 reload_dialog && reload_dialog) || fail "mate-panel does not offer to reload the notification area"
    x11_activate "$dialog" || fail "the reload dialog cannot be activated"
    xdotool key Return
    wait_for 20 "a new host" host_pid || fail "mate-panel did not reload the notification area"
    echo "host $hpid ended; mate-panel reloaded it as $(host_pid)"
else
    hpid=$(host_pid) || fail "no host process on the bus"
    # Started again as it was: its command line, environment and folder.
    mapfile -d '' -t host_cmd <"/proc/$hpid/cmdline"
    mapfile -d '' -t host_env <"/proc/$hpid/environ"
    host_cwd=$(readlink "/proc/$hpid/cwd")
    kill "$hpid"
    wait_for 10 "the host ($hpid) to end" eval "! kill -0 $hpid" || fail "the host ($hpid) did not end"
    (cd "$host_cwd" && exec env -i "${host_env[@]}" "${host_cmd[@]}" </dev/null >"$work/host.log" 2>&1) &
    # The desktop's from now on: scripts/xsession.sh stops it with the rest
    # (run on its own, the check stops it).
    if [[ -n ${XSESSION_REPLACED:-} ]]; then
        echo "$hpid $!" >>"$XSESSION_REPLACED"
    else
        x11_track $!
    fi
    echo "host ${host_cmd[0]} ($hpid) restarted as $!"
fi
# The item's events since the restart, in order: gone first, then placed.
events_since() { tail -n +"$(($1 + 1))" "$log" | grep -xE 'gone|placed' | tr '\n' ' '; }
gone_then_placed() { [[ $(events_since "$n") == 'gone placed '* ]]; }
wait_for 60 "gone, then placed" gone_then_placed || fail "the host's restart did not give gone, then placed"
[[ $(ask registered '^registered ') == 'registered 1' ]] || fail "placed, but the item says it is not registered"
wait_for 20 "the watcher to list $name again" listed || fail "the new watcher does not list $name"
box=$(settled 30 shown $BLUE) || fail "the restarted host does not show the icon"
echo "after the restart: gone, placed; the host shows the icon at $box"
clicks --left

# The item destroyed: its name, its place in the watcher and on the panel go.
[[ $(ask drop '^drop ') == 'drop ok' ]] || fail "drop"
wait_for 10 "the watcher to drop $name" eval '! listed' || fail "the watcher still lists $name"
wait_for 10 "the icon to leave the panel" absent $BLUE || fail "the icon stays on the panel"
echo "the item destroyed: unlisted and off the panel"
command quit
echo "sni_on_desktop ($desktop): passed"
