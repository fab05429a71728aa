#!/usr/bin/env bash
# The programs on GNOME Shell's Wayland session, on its XWayland
# (scripts/xsession.sh --desktop gnome-wayland or gnome-wayland-extensions),
# judged by what the shell itself shows (its Eval: tests/linux/gnome-shell-lib.sh),
# driven by a pointer and a keyboard the compositor takes as real ones.
#   gnome_wayland.sh program PELVORIN FIGURE_WATCH   the window's name in
#       the overview and the window switcher while minimised ("Ridi Zur : N
#       Mb", N a figure the program wrote meanwhile, each judged against
#       MemAvailable around the program's read by FIGURE_WATCH,
#       tests/linux/FigureWatch.cpp), its caption again once restored; On
#       Top and Normal from the popup menu (the shell's is_above())
#   gnome_wayland.sh about PELVORIN     the About item shows the about box: a
#       window of the program with its caption, the main window's dialog,
#       closed by Alt+F4 (the compositor's key binding)
#   gnome_wayland.sh tray TRAYDEMO      with the AppIndicator extension, the
#       icon in the top bar, a left click on it brings the window back, a
#       right click is reported where it was made; without it (no tray), the
#       program stays where the shell lists windows (overview, switcher)
# Exit 77 (skipped) without a display or elsewhere than on those desktops.
set -uo pipefail
case=${1:-} prog=${2:-} figure_watch=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/x11-lib.sh"
. "$here/gnome-shell-lib.sh"
desktop=${PELVORIN_DESKTOP:-unknown}
x11_require_display --wm
gnome_wayland || {
    echo "not GNOME on Wayland ($desktop): skipped; this reads GNOME Shell's Wayland session (gnome-wayland desktops)"
    exit $X11_SKIP
}
[[ $case == program || $case == about || $case == tray ]] && [[ -x $prog ]] &&
    [[ $case != program || -x $figure_watch ]] ||
    { echo "usage: $0 program|about|tray PROGRAM [FIGURE_WATCH]" >&2; exit 2; }
shell_true true || fail "GNOME Shell does not answer its Eval"

# shell_find_window TITLE: the first normal window of $pid the shell has by that
# title: win, and its line's fields.
shell_find_window() {
    local line
    line=$(shell_windows | awk -F'\t' -v pid="$pid" -v title="$1" '$2 == pid && $6 == 0 && $14 == title' | head -n1)
    [[ -n $line ]] || return 1
    fields "$line"
}
# fields LINE: a shell_windows line into win, minimized, above, skip, type,
# override, transient, focused, x, y, w, h, title.
fields() { IFS=$'\t' read -r win _ minimized above skip type override transient focused x y w h title <<<"$1"; }
# refresh: win's line again; 1 once the shell has it no more.
refresh() {
    local line
    line=$(shell_window "$win") || return 1
    fields "$line"
}
focus_xid() { shell_windows | awk -F'\t' '$9 == 1 { print $1 }' | head -n1; }

# popup_choose N: a right click with the shell's pointer in win's client
# area, then the Nth item by keyboard once the menu (an override-redirect
# window of the program) is up. XWayland learns of the pointer from the
# compositor: the click goes to the program once XWayland has it there too.
menu_up() { shell_windows | awk -F'\t' -v pid="$pid" '$2 == pid && $7 == 1' | grep -q .; }
popup_choose() {
    local n=$1 px py keys=() i
    refresh || fail "the window went away"
    px=$((x + 60)) py=$((y + 40))
    shell_pointer_to "$px" "$py" || fail "the shell's pointer did not come to $px,$py"
    poll 5 pointer_is "$px" "$py" || fail "XWayland's pointer is at $(pointer_at), not at the shell's $px,$py"
    shell_click 3 || fail "no right click"
    wait_for 5 "the popup menu" menu_up || fail "no popup menu for item $n"
    for ((i = 0; i < n; i++)); do keys+=(Down); done
    shell_keys "${keys[@]}" Return || fail "no keys"
    wait_for 5 "the menu to close" eval '! menu_up' || fail "the popup menu stayed open"
}

check_program() {
    x11_start "$prog"
    poll 20 shell_find_window Pelvorin || fail "the shell shows no window \"Pelvorin\" of the program"
    shown_by_shell() { refresh && ((!minimized)) && [[ $title == Pelvorin && $(gnome_overview_name "$win") == Pelvorin ]]; }
    poll 10 shown_by_shell || fail "on screen the shell reads \"$title\" (minimised: $minimized), the overview \"$(gnome_overview_name "$win")\""

    # Minimised by the shell (as its window menu does). Then the window's
    # name is the title, in the shell's window, its overview and its
    # switcher; each figure one the program wrote meanwhile, which the
    # watch judges against the system's (in the background the whole time).
    local watch_log
    watch_log=$(mktemp)
    x11_at_exit "rm -f '$watch_log'"
    "$figure_watch" "$win" _NET_WM_ICON_NAME 60 1000 >"$watch_log" &
    local watch=$!
    x11_track "$watch"
    written() { cut -d' ' -f2 "$watch_log"; }
    shell_on_window "$win" 'w.minimize()' >/dev/null || fail "the shell did not take the minimise"
    titled_minimised() {
        local ov sw app shown f
        refresh || return 1
        ov=$(gnome_overview_name "$win")
        sw=$(switcher_window_titles) || return 1
        app=$(grep "^selected " <<<"$sw" | cut -f2-)
        shown=$(sed -n 's/^shown //p' <<<"$sw")
        seen="shell \"$title\" (minimised: $minimized), overview \"$ov\", switcher $(tr '\n\t' '; ' <<<"$sw")"
        ((minimized)) || return 1
        [[ $(grep -c . <<<"$shown") == 1 ]] || return 1
        for f in "$(name_mib "$title")" "$(name_mib "$ov")" "$(name_mib "$app")" "$(name_mib "$shown")"; do
            [[ -n $f ]] && grep -qx -- "$f" <(written) || return 1
        done
    }
    seen=''
    poll 15 titled_minimised || fail "minimised, the shell reads: $seen; the program wrote $(written | tr '\n' ' ')"
    first=$seen
    for _ in 1 2; do
        sleep 0.5
        poll 10 titled_minimised || fail "the names did not follow the title: $seen; the program wrote $(written | tr '\n' ' ')"
    done
    x11_stop "$watch"
    ! grep -q -e ' wrong$' -e '^the ' "$watch_log" ||
        fail "minimised, the title's figures against MemAvailable: $(grep -e ' wrong$' -e '^the ' "$watch_log" | tr '\n' ';')"
    # Read from the switcher, closed by Escape: nothing was restored.
    refresh && ((minimized)) || fail "the switcher restored the window"

    # Restored (as its overview entry does): the caption again.
    shell_on_window "$win" 'w.activate(global.get_current_time())' >/dev/null || fail "the shell did not take the activation"
    poll 10 shown_by_shell || fail "restored, the shell reads \"$title\" (minimised: $minimized), the overview \"$(gnome_overview_name "$win")\""

    # On Top and Normal from the popup menu, as the shell holds the window,
    # at the place it had.
    place() { refresh && echo "$x,$y"; }
    at=$(settled 10 place) || fail "the restored window did not come to rest"
    state_is() { refresh && [[ $above == "$1" && "$x,$y" == "$at" ]]; }
    state_is 0 || fail "before On Top: above $above at $x,$y (was $at)"
    popup_choose 1
    poll 10 state_is 1 || fail "after On Top the shell's is_above() is $above, the window at $x,$y (was $at)"
    popup_choose 2
    poll 10 state_is 0 || fail "after Normal the shell's is_above() is $above, the window at $x,$y (was $at)"
    echo "ok on $desktop: window $win; minimised: $first; On Top and Normal (is_above) at $at"
}

check_about() {
    x11_start "$prog"
    poll 20 shell_find_window Pelvorin || fail "the shell shows no window \"Pelvorin\" of the program"
    main=$win
    # The box: a dialog of the program's, for the main window, "About".
    shell_find_about() {
        local line
        line=$(shell_windows | awk -F'\t' -v pid="$pid" '$2 == pid && $14 == "About"' | head -n1)
        [[ -n $line ]] && fields "$line"
    }
    for round in 1 2; do
        win=$main
        popup_choose 3
        poll 10 shell_find_about || fail "round $round: the shell shows no window \"About\" after the About item"
        about=$win
        # Meta.WindowType: 3 DIALOG, 4 MODAL_DIALOG.
        [[ $type == 3 || $type == 4 ]] || fail "round $round: the box is of window type $type, not a dialog"
        [[ $transient == "$main" ]] || fail "round $round: the box is transient for $transient, not $main"
        size() { refresh && echo "${w}x$h"; }
        [[ $(settled 5 size) == 265x258 ]] || fail "round $round: the box is ${w}x$h, not 265x258"
        ((!minimized)) || fail "round $round: the box is minimised"
        # Alt+F4 goes to the compositor, which closes the focused window:
        # the box, once the shell gives it the focus.
        shell_on_window "$about" 'w.activate(global.get_current_time())' >/dev/null
        poll 10 eval '[[ $(focus_xid) == "$about" ]]' || fail "round $round: the box did not get the focus"
        shell_keys Alt_L+F4 || fail "no keys"
        poll 10 shell_window_gone "$about" || fail "round $round: Alt+F4 did not close the box"
        shell_window "$main" >/dev/null || fail "round $round: the main window went away with the box"
    done
    echo "ok on $desktop: the About item showed the program's dialog \"About\" (265x258, for $main), Alt+F4 closed it, twice"
}

check_tray() {
    x11_tmpdir work gnome-tray
    log=$work/log cmds=$work/cmds
    : >"$cmds"
    logged_count() { grep -cx "$1" "$log" 2>/dev/null || true; }
    # entry_hidden: asks the program whether its taskbar entry is hidden, as
    # its tray reads it back, and prints the answer, 0 or 1.
    entry_hidden() {
        local n
        n=$(grep -c '^state: ' "$log")
        echo state >>"$cmds"
        poll 5 eval '(($(grep -c "^state: " "$log") > n))' || return 1
        grep '^state: ' "$log" | tail -n1 | awk '{ print $4 }'
    }
    tray_fail() {
        echo "--- program log:" >&2
        cat "$log" >&2 2>/dev/null
        fail "$@"
    }
    cc -O -o "$work/selection-owner" "$here/../../scripts/selection-owner.c" -lX11 || exit 1
    x11_start "$prog" "$log" "$cmds"
    poll 30 grep -qx started "$log" || tray_fail "the program did not start"
    poll 20 shell_find_window TrayDemo || tray_fail "the shell shows no window \"TrayDemo\" of the program"
    form=$win
    # Another program's window, to move the activation and the pointer to.
    xmessage -title gnome-tray-other -geometry +700+300 other >/dev/null 2>&1 &
    x11_track $!
    other_pid=$!
    find_other() {
        local line
        line=$(shell_windows | awk -F'\t' -v pid="$other_pid" '$2 == pid && $6 == 0' | head -n1)
        [[ -n $line ]] && fields "$line"
    }
    poll 10 find_other || tray_fail "no other window"
    other=$win ox=$((x + w / 2)) oy=$((y + h / 2))
    # click_on XID: a left click with the shell's pointer in the middle of
    # the window, until the shell has given it the focus (as a user
    # activates it), or it has the focus.
    click_on() {
        win=$1
        refresh && shell_focus_history --clear || return 1
        shell_pointer_to "$((x + w / 2))" "$((y + h / 2))" && shell_click 1 &&
            poll 5 eval 'shell_focus_history | grep -qx "$win" || [[ $(focus_xid) == "$win" ]]'
    }

    if [[ $desktop == gnome-wayland ]]; then
        # No tray: the icon cannot be shown, so nothing may take the program
        # away from where the shell lists it: its overview and its window
        # switcher (a window that skips the taskbar is left out of both).
        ! "$work/selection-owner" _NET_SYSTEM_TRAY_S0 >/dev/null 2>&1 || tray_fail "plain GNOME has a tray here"
        ! tray_icon_geometry "$pid" >/dev/null || tray_fail "plain GNOME shows a tray icon in its top bar"
        listed_by_shell() {
            win=$form
            refresh && ((!skip && !minimized)) && [[ $(gnome_overview_name "$win") == TrayDemo ]] &&
                switcher_window_titles | awk -F'\t' '/^(app|selected) / { for (i = 2; i <= NF; i++) if ($i == "TrayDemo") f = 1 }
                    END { exit !f }'
        }
        poll 20 listed_by_shell || tray_fail "with no tray the program is not listed: skip_taskbar $skip, overview \"$(gnome_overview_name "$win")\", switcher $(switcher_window_titles | tr '\n\t' '; ')"
        for round in 1 2; do
            click_on "$other" || tray_fail "round $round: could not activate the other window"
            click_on "$form" || tray_fail "round $round: could not activate the program again"
            settled 10 listed_by_shell >/dev/null || tray_fail "round $round: an activation change took the program out of the lists (skip_taskbar $skip)"
        done
        echo iconoff >>"$cmds"
        echo iconon >>"$cmds"
        poll 10 grep -q '^iconon: ' "$log" || tray_fail "the program did not switch its icon off and on"
        settled 10 listed_by_shell >/dev/null || tray_fail "switching the icon on again took the program out of the lists"
        echo "ok on $desktop: no tray; the program stayed in the overview and the switcher"
        return 0
    fi

    "$work/selection-owner" _NET_SYSTEM_TRAY_S0 >/dev/null 2>&1 || tray_fail "no tray (_NET_SYSTEM_TRAY_S0) with the AppIndicator extension"
    # The icon in the top bar, where the shell draws it (its own actor).
    icon_at() { geometry=$(tray_icon_geometry "$pid"); }
    poll 20 icon_at || tray_fail "no tray icon of the program in the top bar"
    geometry=$(settled 5 tray_icon_geometry "$pid") || tray_fail "the icon did not come to rest in the top bar"
    read -r ix iy iw ih <<<"$geometry"
    cx=$((ix + iw / 2)) cy=$((iy + ih / 2))
    win=$form
    poll 10 eval 'refresh && ((skip))' || tray_fail "the window is in the taskbar lists while the icon is active"

    # Left click: the handler runs and the window comes back from behind
    # the window the user went to: raised above it and given the focus by
    # the shell. Once the program has taken that activation change (it
    # hides its application window then; Qt tells it a moment after the
    # change). The focus is looked for in what the shell gave it since the
    # click: under load the other program (xmessage) was seen to take it
    # back a moment later, answering its own earlier WM_TAKE_FOCUS late.
    click_on "$other" || tray_fail "could not activate the other window"
    [[ $(settled 10 entry_hidden) == 1 ]] || tray_fail "after the activation change the taskbar entry is back while the icon is active"
    above_other() { shell_stacking | awk -v a="$1" -v b="$2" '$1 == a { ia = NR } $1 == b { ib = NR } END { exit !(ia && ib && ia > ib) }'; }
    above_other "$other" "$form" || tray_fail "the other window is not above the program's ($(shell_stacking | tr '\n' ' '))"
    shell_focus_history --clear || tray_fail "no focus history from the shell"
    clicks=$(logged_count click)
    shell_pointer_to "$cx" "$cy" && shell_click 1 || tray_fail "no click on the icon"
    poll 10 eval '(($(logged_count click) > clicks))' || tray_fail "the left click on the icon did not reach TryIconOnClick"
    win=$form
    brought_back() { refresh && ((!minimized)) && above_other "$form" "$other" && shell_focus_history | grep -qx "$form"; }
    poll 10 brought_back || tray_fail "the left click did not bring the window back: minimised $minimized, bottom to top $(shell_stacking | tr '\n' ' '), focus given to $(shell_focus_history | tr '\n' ' ')"
    final_focus=$(focus_xid)

    # Right click, as a mouse makes it: from a window of the program's (an
    # X surface: XWayland's pointer is there) over to the icon (the shell's
    # top bar: XWayland is told nothing), click. The handler must get the
    # place of the click, within a few pixels.
    win=$form
    refresh || tray_fail "the window went away"
    fx=$((x + w / 2)) fy=$((y + h / 2))
    shell_pointer_to "$fx" "$fy" || tray_fail "the shell's pointer did not come to the window"
    poll 5 pointer_is "$fx" "$fy" || tray_fail "XWayland's pointer is at $(pointer_at), not at the window's $fx,$fy"
    shell_pointer_to "$cx" "$cy" || tray_fail "the shell's pointer did not come to the icon"
    xwayland_at=$(pointer_at)
    rights=$(grep -c '^rightclick ' "$log")
    shell_click 3 || tray_fail "no right click"
    poll 10 eval '(($(grep -c "^rightclick " "$log") > rights))' || tray_fail "the right click on the icon did not reach TryIconOnRightClick"
    read -r _ rx ry rest <<<"$(grep '^rightclick ' "$log" | tail -n1)"
    [[ $rest == "right noshift" ]] || tray_fail "the right click was reported as \"$rest\", not \"right noshift\""
    within_3() { (($1 - $2 <= 3 && $2 - $1 <= 3)); }
    if ! within_3 "$rx" "$cx" || ! within_3 "$ry" "$cy"; then
        why=''
        [[ $rx,$ry != "$xwayland_at" ]] ||
            why=": where XWayland's pointer stayed when it left the program's window, read after the click, not the click's own position"
        tray_fail "the right click at $cx,$cy (the icon's middle: the icon at $ix,$iy, ${iw}x$ih in the top bar) was reported at $rx,$ry$why (XWayland's pointer was at $xwayland_at)"
    fi

    echo quit >>"$cmds"
    POLL_PID=''
    poll 20 eval '! x11_running $pid' || tray_fail "the program did not end"
    echo "ok on $desktop: the icon at $ix,$iy (${iw}x$ih) in the top bar; a left click brought the window back (focus then on $final_focus); the right click at $cx,$cy was reported at $rx,$ry"
}

"check_$case"
