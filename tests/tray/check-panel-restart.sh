#!/usr/bin/env bash
# A panel that restarts while TrayDemo's icon is shown: once the icon has
# docked into the new tray, the program has no taskbar entry again (the
# form's _NET_WM_STATE has _NET_WM_STATE_SKIP_TASKBAR, and on Xfce libwnck,
# which xfce4-panel's task list reads, says the window skips the task
# list), and the icon is docked (its window inside a window of the client
# that owns the tray selection now, and viewable).
#   check-panel-restart.sh TRAYDEMO
# On the session's desktop ($PELVORIN_DESKTOP, as scripts/xsession.sh sets
# it), twice:
#   xfce             xfce4-panel ended by its PID, and started again as it
#   openbox-lxpanel  was (same command line, environment and folder) once
#   openbox-tint2    it has gone (lxpanel, tint2 likewise)
#   kde              `plasmashell --replace`: a new Plasma shell takes over;
#                    the tray selection stays with xembedsniproxy
# While the panel is away there is no tray: the taskbar entry comes back
# then (the icon can bring nothing back), and the check waits for that
# before starting the panel again, so that the new tray finds the program
# in that state. Exit 77 (skipped) without a display or on another desktop.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../lib/checks.sh"
[ $# -eq 1 ] || { echo "usage: $0 TRAYDEMO" >&2; exit 2; }
program=$1
x11_require_display
desktop=${PELVORIN_DESKTOP:-icewm}
case $desktop in
xfce) panel=xfce4-panel ;;
openbox-lxpanel) panel=lxpanel ;;
openbox-tint2) panel=tint2 ;;
kde) panel=plasmashell ;;
*) echo "check-panel-restart: no panel restart is checked on $desktop: skipped"; exit 77 ;;
esac
[ -n "${PELVORIN_XSESSION:-}" ] || { echo "check-panel-restart: not in a session of scripts/xsession.sh: skipped"; exit 77; }
demo_files panel-restart
checks_named "check-panel-restart ($desktop)"
TIP='Pelvorin tray check'
tray_owner_ready || exit 1

# The session's panel: the process of that name that carries this session's
# marker (scripts/xsession.sh), by PID.
panel_pid() {
    local p
    for p in $(pgrep -x "$panel"); do
        grep -qzx "PELVORIN_XSESSION=$PELVORIN_XSESSION" "/proc/$p/environ" 2>/dev/null && x11_running "$p" &&
            { echo "$p"; return 0; }
    done
    return 1
}

demo_start "$program"

icon_where() {
    local w
    for w in $(demo_icon_windows); do
        echo "$w: parent $(parent_of "$w"), $(xwininfo -id "$w" | awk '/Map State/ { print $NF }')"
    done
}

form_state() { xprop -id "$f" _NET_WM_STATE 2>/dev/null; }
# What the panel's own task list sees, where it can be read: libwnck's view
# on Xfce ("skip_tasklist 1", or the window not listed at all).
list_skips() {
    [ "$desktop" = xfce ] || return 0
    local out rc=0
    out=$(/usr/bin/python3 "$here/../linux/wnck.py" "$f" 2>/dev/null) || rc=$?
    [ "$rc" -eq 1 ] || echo "$out" | grep -qx 'skip_tasklist 1'
}
no_entry() { skips_taskbar "$f" && list_skips; }
entry_text() {
    echo "_NET_WM_STATE: $(form_state | sed 's/^[^=]*= *//')"
    [ "$desktop" != xfce ] || echo "libwnck: $(/usr/bin/python3 "$here/../linux/wnck.py" "$f" 2>/dev/null | grep skip_tasklist || echo 'not listed')"
}

poll 30 demo_icon_docked || fail "the icon did not dock into the tray ($(icon_where))"
poll 20 demo_find_form f || fail "no main form"
poll 10 no_entry || fail "the taskbar entry is there while the icon is docked: $(entry_text)"
say "icon $(demo_icon_docked) docked in $(tray_owner); no taskbar entry"

for round in 1 2; do
    old=$(panel_pid) || fail "round $round: no $panel of this session runs"
    owner=$(tray_owner) || fail "round $round: no tray"
    # Started again as it runs now: its command line, environment and folder.
    mapfile -d '' -t argv <"/proc/$old/cmdline"
    mapfile -d '' -t envv <"/proc/$old/environ"
    dir=$(readlink "/proc/$old/cwd") || dir=/
    if [ "$desktop" = kde ]; then
        argv=(plasmashell --replace)
    else
        kill "$old"
        poll 10 eval "! x11_running $old" || fail "round $round: $panel ($old) did not end"
        # No tray now: the taskbar entry comes back (nothing else could bring
        # the program back); the new panel is started once it has.
        if poll 10 shows_in_taskbar "$f"; then
            say "round $round: $panel ended; with no tray the taskbar entry came back"
        else
            say "round $round: $panel ended; the taskbar entry did not come back within 10 s"
        fi
    fi
    # The session's panel from now on: scripts/xsession.sh stops it with the
    # desktop (run on its own, the check stops it).
    (cd "$dir" && exec env -i "${envv[@]}" "${argv[@]}") </dev/null >/dev/null 2>&1 &
    new=$!
    if [ -n "${XSESSION_REPLACED:-}" ]; then
        echo "$old $new" >>"$XSESSION_REPLACED"
    else
        x11_track $new
    fi
    if [ "$desktop" = kde ]; then
        poll 20 eval "! x11_running $old" || fail "round $round: the old plasmashell ($old) stayed"
        # Up once its panel is there again (a dock window of the new
        # process) and its tray host is registered.
        new_panel() {
            local w
            for w in $(xdotool search --all --pid "$new" 2>/dev/null); do
                xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DOCK && return 0
            done
            return 1
        }
        poll 60 new_panel || fail "round $round: the new plasmashell ($new) shows no panel"
        # Plasma is up once the watcher says a tray host is registered again.
        poll 60 sni_host_registered || fail "round $round: the new plasmashell registered no tray host"
        poll 20 demo_icon_docked || fail "round $round: the icon is not docked after plasmashell's restart ($(icon_where))"
    else
        poll 30 tray_owner >/dev/null || fail "round $round: the restarted $panel took no tray selection"
        poll 30 demo_icon_docked || fail "round $round: the icon did not dock into the restarted $panel ($(tray_owner); $(icon_where))"
    fi
    say "round $round: $panel restarted (pid $new); icon $(demo_icon_docked) docked in $(tray_owner) (was $owner)"
    # Once the icon is docked again, the entry goes again (15 s, as a user
    # would wait), and stays away.
    if ! poll 15 no_entry; then
        say "round $round: 15 s after the icon docked into the restarted $panel the program has a taskbar entry"
        fail "round $round: 15 s after the icon docked into the restarted $panel the taskbar entry is still there: $(entry_text)"
    fi
    SETTLE_READS=5 settled 10 sh -c 'xprop -id "$1" _NET_WM_STATE; xwininfo -id "$2" | grep "Map State"' _ "$f" "$(demo_icon_docked)" \
        >/dev/null || fail "round $round: the form's state or the icon did not settle"
    no_entry || fail "round $round: the taskbar entry came back after the restart: $(entry_text)"
    demo_icon_docked >/dev/null || fail "round $round: the icon left the restarted $panel's tray ($(icon_where))"
    say "round $round: no taskbar entry, icon docked"
done

demo_quit
say "all checks passed"
