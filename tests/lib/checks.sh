# The helpers the checks under tests/ share (sourced by bash scripts, never
# run): scripts/x11-lib.sh (the display check, poll, settled, fail, the
# cleanup by PID), and on top of it what more than one check asks of the
# program's windows and of TrayDemo. A helper one check alone uses stays in
# that check.
#
# The check
#   checks_named NAME           NAME starts what say prints and fail's
#                               "NAME: FAILED: ..."
#   say MESSAGE                 print "NAME: MESSAGE"
# Windows
#   viewable WIN                WIN is mapped and shown (not minimised: a
#                               compositing window manager may keep a
#                               minimised window mapped; its state says so)
#   skips_taskbar WIN           WIN asks to be left out of the taskbar
#   shows_in_taskbar WIN        it does not
#   parent_of WIN               WIN's parent window; $root the root window
#   tray_owner_ready            build the reader of the tray selection's
#                               owner (scripts/selection-owner.c) into $work
#   tray_owner                  the window that owns the tray selection
#                               (_NET_SYSTEM_TRAY_S0); 1 if none
#   sni_items                   the StatusNotifierItems the watcher lists,
#                               as "BUS/PATH", a line each
#   sni_title ITEM, sni_item_titled TITLE  ITEM's title; the item of TITLE
#   a11y_on                     the accessibility bus started and switched
#                               on, as Orca does (a session bus needed)
#   other_window                a window of another program in $other (an
#                               xmessage, started the first time and
#                               stopped at exit), to move the activation to
#   activation_change WIN       the other window becomes active, then WIN
# Pelvorin ($pid's windows, as x11_start started it)
#   find_main, find_about       the visible main window in $win, the about
#                               box in $about; 1 while there is none
#   title_mib PROP              the figure N of $win's PROP when that holds
#                               the title, "Ridi Zur : N Mb"
#   titled [PROP...]            each PROP (WM_ICON_NAME unless told) holds
#                               the title: the first tick has come
#   choose WIN N [--click]      the Nth item of WIN's popup menu, chosen by
#                               keyboard (or clicked with the pointer);
#                               fails when the menu does not open or close
#   state_reads READER WANT     READER's output, once settled, is WANT; the
#                               output is left in $now
#   expect_state READER WANT WHAT  poll state_reads for 10 s, fail saying
#                               WHAT when it never holds
#   picture_right PIXEL_CHECK KIND DPI WIN PNG PPM  a screenshot of WIN (kept
#                               as PNG, converted to PPM) judged right by
#                               PIXEL_CHECK KIND DPI, the verdict the same
#                               on consecutive screenshots; the verdict (0,
#                               or what was wrong and the exit code) in
#                               $verdict
# TrayDemo (tests/tray/TrayDemo.cpp): it reads commands from $cmds, one a
# line, and logs to $log what it did
#   demo_files PREFIX           $work (a temporary folder), $log and $cmds,
#                               and the log and the program's output
#                               ($work/out) shown by fail
#   demo_runner                 the Windows build's runner (Wine), or empty
#   demo_start [PREFIX...] PROGRAM  start it (behind the words PREFIX, as
#                               env -u NAME, and demo_runner): its PID in
#                               pid, tracked, watched by poll; wait until it
#                               logs "started" or fail
#   demo_send COMMAND           give the program COMMAND
#   demo_logged LINE, demo_count LINE, demo_logged_more LINE N  LINE is in
#                               the log; how often; more than N times
#   demo_rightclicks, demo_rightclicks_more N  how many right clicks the
#                               program logged; more than N
#   demo_done COMMAND           the program has logged its state after
#                               COMMAND (it did it)
#   demo_states [COMMAND]       the states logged after COMMAND (state
#                               unless told), a line each, oldest first, as
#                               "ENTRY VISIBLE STYLE": ENTRY on or off (the
#                               program's tray reads the taskbar entry back
#                               as there, or as hidden), "?" for neither;
#                               VISIBLE 1 or 0 and STYLE the number the
#                               Windows program read back, "-" from the
#                               Linux one. The only reader of the
#                               program's state lines.
#   demo_state [COMMAND]        the last of them
#   demo_state_is COMMAND ENTRY [VISIBLE]  the last is that ("any" for
#                               either; VISIBLE any unless told)
#   demo_ask_state              ask for the state and wait for the answer
#   demo_state_now ENTRY [VISIBLE]  ask, and the answer is that
#   demo_icon_windows           the program's icon windows: named after the
#                               tooltip ($TIP), never framed by the window
#                               manager (override-redirect), XEmbed clients
#   demo_icon_docked            the one viewable inside a window of the
#                               client that owns the tray selection
#                               (tray_owner_ready first); 1 if none
#   demo_image_blue R,G,B       the colour is the icon image's blue
#                               (TrayDemo.dfm), within a few levels
#   demo_form [--all]           the program's main form (under Wine, of any
#                               process: Wine's explorer owns it on X;
#                               with --all, mapped or not)
#   demo_quit                   tell it to quit; fail unless it ends with 0
here_checks=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here_checks/../../scripts/x11-lib.sh"

checks_name=${0##*/}
checks_named() {
    checks_name=$1
    FAIL_PREFIX="$1: FAILED"
}
say() { echo "$checks_name: $*"; }

viewable() {
    xwininfo -id "$1" 2>/dev/null | grep -q IsViewable &&
        ! xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_HIDDEN
}
skips_taskbar() { xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR; }
shows_in_taskbar() { ! skips_taskbar "$1"; }
parent_of() { xwininfo -children -id "$1" 2>/dev/null | awk '/Parent window id:/ { print $4 }'; }
root=$(xwininfo -root 2>/dev/null | awk '/Window id:/ { print $4 }') || root=''

tray_owner_ready() { cc -O -o "$work/selection-owner" "$here_checks/../../scripts/selection-owner.c" -lX11; }
tray_owner() { "$work/selection-owner" _NET_SYSTEM_TRAY_S0 2>/dev/null; }

sni_items() {
    dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
        org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
        string:RegisteredStatusNotifierItems | sed -n 's/^ *string "\(.*\)"$/\1/p'
}
sni_title() {
    dbus-send --session --print-reply --dest="${1%%/*}" "/${1#*/}" org.freedesktop.DBus.Properties.Get \
        string:org.kde.StatusNotifierItem string:Title | sed -n 's/^ *variant *string "\(.*\)"$/\1/p'
}
sni_item_titled() {
    local item
    for item in $(sni_items); do
        [[ $(sni_title "$item") != "$1" ]] || { echo "$item"; return 0; }
    done
    return 1
}

# A program started after a11y_on registers on the accessibility bus; one
# running already (a panel) joins it when it comes. Asked of the session bus
# itself: a call to org.a11y.Bus would have the bus start a second launcher
# while this one registers.
a11y_bus_ready() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus | grep -q 'boolean true'
}
# The bus and the services it starts get no output of the check's: one that
# outlived the check would hold its output open, and CTest waits for that.
a11y_on() {
    /usr/libexec/at-spi-bus-launcher --launch-immediately </dev/null >/dev/null 2>&1 &
    x11_track $!
    wait_for 10 "the accessibility bus" a11y_bus_ready || exit 1
    # A method call (dbus-send sends a signal unless it waits for a reply).
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
        string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null || fail "cannot switch accessibility on"
}

other=''
checks_other() { xdotool search --onlyvisible --name '^checks-other$' 2>/dev/null | head -n1 | grep .; }
other_window() {
    checks_other >/dev/null || {
        xmessage -title checks-other -geometry +700+300 other >/dev/null 2>&1 &
        x11_track $!
    }
    poll 10 checks_other || fail "no other window to activate"
    other=$(checks_other)
}
activation_change() {
    other_window
    x11_activate "$other" || fail "could not activate the other window"
    x11_activate "$1" || fail "could not activate the program again"
}

find_main() { win=$(x11_visible Pelvorin); [[ -n $win ]]; }
find_about() { about=$(x11_visible About); [[ -n $about ]]; }
title_mib() { xprop -id "$win" "$1" | sed -n 's/.*= "Ridi Zur : \([0-9]*\) Mb"$/\1/p'; }
titled() {
    local p
    for p in "${@:-WM_ICON_NAME}"; do [[ -n $(title_mib "$p") ]] || return 1; done
}

# The popup menu opens with its top left corner at the pointer; its items
# are 17 px high below a 3 px border at 96 dpi.
choose() {
    x11_popup --window "$1" 60 40 || fail "no popup menu for item $2 (pointer at $(pointer_at))"
    if [[ ${3:-} == --click ]]; then
        local x y
        read -r x y < <(xwininfo -id "$(x11_menu)" |
            awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}')
        pointer_to $((x + 30)) $((y + 3 + 17 * ($2 - 1) + 8)) || fail "the pointer did not come to item $2"
        xdotool click 1
    else
        local i
        for ((i = 0; i < $2; i++)); do xdotool key Down; done
        xdotool key Return
    fi
    wait_for 5 "the menu to close" eval '! x11_menu' || fail "the popup menu stayed open"
}

state_reads() { now=$(settled 5 "$1") && [[ $now == "$2" ]]; }
expect_state() {
    now=''
    poll 10 state_reads "$1" "$2" || fail "$3: the state reads \"$now\", expected \"$2\""
}

# The picture is judged through settled, so that a screenshot taken while
# the window is still being drawn or placed is not the one judged.
picture_verdict() {
    import -window "$4" "$5" && convert "$5" "$6" || return 1
    "$1" "$2" "$3" "$6" && echo 0 || echo "$?"
}
picture_right() { verdict=$(settled 15 picture_verdict "$@") && [[ $verdict == 0 ]]; }

demo_runner=''
demo_files() {
    x11_tmpdir work "$1"
    log=$work/log cmds=$work/cmds
    : >"$cmds"
    fail_show "program log" "$log"
    fail_show "program output" "$work/out"
}
# The Windows program ends its lines with CR LF.
demo_lines() { tr -d '\r' <"$log"; }
demo_logged() { demo_lines | grep -qx "$1"; }
demo_count() { demo_lines | grep -cx "$1" || true; }
demo_logged_more() { (($(demo_count "$1") > $2)); }
demo_send() { echo "$1" >>"$cmds"; }
demo_rightclicks() { demo_lines | grep -c '^rightclick ' || true; }
demo_rightclicks_more() { (($(demo_rightclicks) > $1)); }
demo_start() {
    local l=$log c=$cmds
    # The Windows program sees the Unix root as drive Z:.
    [[ -z $demo_runner ]] || l=Z:$log c=Z:$cmds
    "${@:1:$#-1}" ${demo_runner:+"$demo_runner"} "${@: -1}" "$l" "$c" >"$work/out" 2>&1 &
    pid=$!
    x11_track "$pid"
    POLL_PID=$pid
    poll 30 demo_logged started || fail "the program did not start"
}
# After each command the program logs "COMMAND: entry hidden H", whether
# its tray reads the taskbar entry back as hidden (1) or there (0); the
# Windows program goes on with "exstyle N visible V", the application
# window's style and visibility as the system reads them back (what the
# style means is tests/tray/win32/tray-windows.sh's business).
demo_states() {
    demo_lines | awk -v c="${1:-state}:" '$1 == c && $2 == "entry" && $3 == "hidden" {
        e = $4 == "0" ? "on" : $4 == "1" ? "off" : "?"; v = "-"; s = "-"
        if ($5 == "exstyle" && $7 == "visible") { s = $6; v = $8 }
        print e, v, s }'
}
demo_done() { [[ -n $(demo_states "$1") ]]; }
demo_state() { demo_states "${1:-state}" | tail -n1; }
demo_state_is() {
    local entry visible
    read -r entry visible _ < <(demo_state "$1") || return 1
    [[ ($2 == any || $entry == "$2") && (${3:-any} == any || $visible == "$3") ]]
}
# The program handles the messages already queued for it (posted ones come
# before its timer) before it reads the command: its answer shows what they
# did.
demo_answers_more() { (($(demo_states state | wc -l) > $1)); }
demo_ask_state() {
    local n
    n=$(demo_states state | wc -l)
    demo_send state
    poll 10 demo_answers_more "$n"
}
demo_state_now() { demo_ask_state && demo_state_is state "$1" "${2:-any}"; }
# The main form: the program's window of the form's width (Wine draws the
# form as an X window of its size too).
demo_form() {
    local only=(--onlyvisible) by_pid=(--pid "$pid")
    [[ ${1:-} != --all ]] || only=()
    [[ -z $demo_runner ]] || by_pid=()
    xdotool search "${only[@]}" "${by_pid[@]}" --name '^TrayDemo$' 2>/dev/null | while read -r w; do
        WIDTH=0
        eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null | grep -E '^WIDTH=')"
        ((WIDTH == 200)) && echo "$w"
    done | head -n1 | grep .
}
# demo_find_form VAR [--all]: demo_form kept in VAR, found and kept in one
# read (a second read may come while the window manager still moves the new
# window), for poll.
demo_find_form() {
    local w
    w=$(demo_form "${@:2}") || return 1
    printf -v "$1" '%s' "$w"
}
demo_image_blue() { awk -v c="$1" 'BEGIN { split(c, v, ","); exit !(v[1] < 40 && v[2] > 60 && v[2] < 100 && v[3] > 180) }'; }
# Several icon windows may exist (a new one is made for a tray that wants
# another visual).
demo_icon_windows() {
    local w
    for w in $(xdotool search --all --pid "$pid" --name "^$TIP\$" 2>/dev/null); do
        xprop -id "$w" _XEMBED_INFO 2>/dev/null | grep -q ' = ' || continue
        xwininfo -id "$w" 2>/dev/null | grep -q 'Override Redirect State: yes' || continue
        printf '0x%x\n' "$w"
    done
}
# X clients' windows share the upper bits of their ids.
demo_icon_docked() {
    local w a o
    o=$(tray_owner) || return 1
    for w in $(demo_icon_windows); do
        viewable "$w" || continue
        a=$(parent_of "$w")
        while [[ -n $a && $a != "$root" ]]; do
            (((a >> 21) != (o >> 21))) || { echo "$w"; return 0; }
            a=$(parent_of "$a")
        done
    done
    return 1
}
demo_ended() { ! kill -0 "$pid" 2>/dev/null; }
demo_quit() {
    # Its end is what is waited for now, not a failure of the watch.
    POLL_PID=''
    demo_send quit
    poll 20 demo_ended || fail "the program did not end"
    wait "$pid" || fail "the program failed"
    x11_forget "$pid"
}
