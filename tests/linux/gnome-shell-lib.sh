# What GNOME Shell itself shows and does, asked through its Eval call (the
# sessions of scripts/xsession.sh --desktop gnome* open it with the
# pelvorin-checks extension, scripts/desktops/gnome-checks), for the checks
# on its Wayland session. Sourced by bash scripts after scripts/x11-lib.sh.
#
#   gnome_wayland               true on the GNOME Wayland desktops
#   shell_eval JS               the shell's raw answer, "(true, '...')"; 1 if
#                               it failed
#   shell_true JS               JS evaluates to true there
#   shell_lines JS              JS evaluates to an array: its items, one a line
#   shell_windows               the windows the shell manages, one a line:
#                               XID PID MINIMIZED ABOVE SKIP_TASKBAR TYPE
#                               OVERRIDE TRANSIENT_FOR FOCUSED X Y W H TITLE,
#                               tab-separated (TYPE: Meta.WindowType's number;
#                               X Y W H: the client area; booleans as 0/1;
#                               TRANSIENT_FOR an XID or -)
#   shell_window XID            that window's line; 1 if the shell has none
#   shell_window_gone XID       the shell answers, and has no window XID
#   shell_on_window XID JS      JS run with w the shell's window XID
#   shell_stacking              the windows' XIDs, bottom to top
#   shell_focus_history [--clear]  the windows the shell gave the focus since
#                               the last --clear, oldest first, one a line
#   shell_pointer_to X Y        a real pointer's move (the shell's virtual
#                               pointer) to X,Y of the screen, confirmed by
#                               the shell
#   shell_click BUTTON          press and release there (1 left, 3 right)
#   shell_keys CHORD...         keys pressed as a keyboard does ("Down",
#                               "Alt_L+F4"; Clutter's key names)
#   shell_screenshot FILE       the whole screen, as the shell draws it
#   switcher_window_titles      the window switcher (Alt+Tab) as the shell
#                               shows it, closed again by Escape with nothing
#                               activated: a line "app NAME<tab>TITLE..." for
#                               each application it offers (the titles of the
#                               windows it would switch to), the selected one
#                               marked "selected NAME<tab>TITLE...", then, as
#                               Down shows them, the labels of the selected
#                               application's windows, "shown TITLE"
#   tray_icon_geometry PID      where the top bar shows PID's tray icon (the
#                               actor that docks it), "X Y W H"; 1 if none

gnome_wayland() { [[ ${PELVORIN_DESKTOP:-} == gnome-wayland || ${PELVORIN_DESKTOP:-} == gnome-wayland-extensions ]]; }


# gnome_overview_name WIN: the overview's title for window WIN ("" when it
# is not listed there).
gnome_overview_name() {
    /usr/bin/python3 -c 'import sys; w = int(sys.argv[1], 0)
for line in sys.stdin:
    xid, _, title = line.rstrip("\n").partition(" ")
    if int(xid, 16) == w:
        print(title)
        break' "$1" < <(bash "$(dirname "${BASH_SOURCE[0]}")/gnome-overview.sh")
}

shell_true() { [[ $(shell_eval "$1") == "(true, 'true')" ]]; }

# Each item comes percent-encoded, so that nothing in it needs the quoting of
# either JSON or GVariant's text; "=" marks an item (an empty one too).
shell_lines() {
    local out tok
    out=$(shell_eval "($1).map(s => '=' + encodeURIComponent(String(s)).replace(/'/g, '%27')).join(' ')") || return 1
    [[ $out == "(true, '\""*"\"')" ]] || return 1
    out=${out#"(true, '\""}
    out=${out%"\"')"}
    for tok in $out; do
        tok=${tok#=}
        printf '%b\n' "${tok//%/\\x}"
    done
}

shell_windows() {
    shell_lines 'global.display.list_all_windows().map(w => {
        const c = w.frame_rect_to_client_rect(w.get_frame_rect());
        const t = w.get_transient_for();
        return [w.get_description().split(" ")[0], w.get_pid(), w.minimized ? 1 : 0, w.is_above() ? 1 : 0,
            w.is_skip_taskbar() ? 1 : 0, w.get_window_type(), w.is_override_redirect() ? 1 : 0,
            t ? t.get_description().split(" ")[0] : "-",
            w.has_focus() ? 1 : 0, c.x, c.y, c.width, c.height, w.get_title() ?? ""].join("\t");
    })'
}

shell_window() {
    local line
    line=$(shell_windows | awk -F'\t' -v id="$1" '$1 == id' | head -n1)
    [[ -n $line ]] && printf '%s\n' "$line"
}

shell_window_gone() {
    local list
    list=$(shell_windows) || return 1
    ! awk -F'\t' -v id="$1" '$1 == id' <<<"$list" | grep -q .
}

shell_on_window() {
    shell_eval "(w => { $2; return 1; })(global.display.list_all_windows().find(w => w.get_description().split(' ')[0] === '$1'))"
}

shell_stacking() {
    shell_lines 'global.display.sort_windows_by_stacking(global.display.list_all_windows()).map(w => w.get_description().split(" ")[0])'
}

shell_focus_history() {
    if [[ ${1:-} == --clear ]]; then
        shell_true 'pelvorinChecks.focusHistory.length = 0; true'
    else
        shell_lines 'pelvorinChecks.focusHistory'
    fi
}

shell_pointer_at() { shell_eval 'global.get_pointer().slice(0, 2).join(",")' | sed -n "s/^(true, '\"\(.*\)\"')$/\1/p"; }
shell_pointer_to() {
    shell_eval "pelvorinChecks.move($1, $2); 1" >/dev/null || return 1
    poll 5 shell_true "global.get_pointer().slice(0, 2).join(',') === '$1,$2'" ||
        { echo "${0##*/}: the shell's pointer is at $(shell_pointer_at), not at $1,$2" >&2; return 1; }
}

shell_click() { shell_eval "pelvorinChecks.click($1); 1" >/dev/null; }

shell_keys() {
    local chords='' c
    for c in "$@"; do chords+="${chords:+, }'$c'"; done
    shell_eval "pelvorinChecks.keys($chords); 1" >/dev/null
}

shell_screenshot() {
    gdbus call --session --dest org.gnome.Shell.Screenshot --object-path /org/gnome/Shell/Screenshot \
        --method org.gnome.Shell.Screenshot.Screenshot false false "$1" | grep -q '^(true,'
}

# The switcher as a keyboard opens it: Alt held, Tab; then Down shows the
# selected application's windows by title. What it lists is read from the
# popup itself (the shell's own objects), then Escape and Alt's release
# close it without activating anything.
switcher_popup='Main.uiGroup.get_children().find(a => a instanceof imports.ui.switcherPopup.SwitcherPopup)'
switcher_window_titles() {
    local out rc=0
    shell_eval "pelvorinChecks.press('Alt_L'); pelvorinChecks.keys('Tab'); 1" >/dev/null || return 1
    if poll 5 shell_true "!!$switcher_popup" && shell_keys Down &&
        poll 5 shell_true "$switcher_popup._thumbnails?._labels.length > 0"; then
        out=$(shell_lines "(p => [
            ...p._items.map((i, n) => [(n === p._selectedIndex ? 'selected ' : 'app ') + i.app.get_name(),
                ...i.cachedWindows.map(w => w.get_title())].join('\t')),
            ...p._thumbnails._labels.map(l => 'shown ' + l.text)])($switcher_popup)") || rc=1
    else
        rc=1
    fi
    shell_eval "pelvorinChecks.keys('Escape'); pelvorinChecks.release('Alt_L'); 1" >/dev/null
    poll 5 shell_true "!$switcher_popup" || { echo "${0##*/}: the switcher stayed open" >&2; return 1; }
    ((rc == 0)) && printf '%s\n' "$out"
}

tray_icon_geometry() {
    local out
    out=$(shell_lines "(() => {
        const found = [];
        const walk = a => {
            if (a instanceof imports.gi.Shell.TrayIcon && a.pid === $1 && a.is_mapped()) {
                const [x, y] = a.get_transformed_position();
                const [w, h] = a.get_transformed_size();
                found.push([x, y, w, h].map(Math.round).join(' '));
            }
            a.get_children().forEach(walk);
        };
        walk(Main.panel);
        return found;
    })()") || return 1
    [[ -n $out ]] && head -n1 <<<"$out"
}

