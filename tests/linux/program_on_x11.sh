#!/usr/bin/env bash
# The real program on the X display the harness gives (Xvfb with a window
# manager and panel; PELVORIN_DESKTOP names them): its window and frame, the
# application title in the icon name and, while minimised, in the name the
# panels label its button with, and On Top / Normal. What the panels read is
# asked from libwnck (xfce4-panel's task list) and from _NET_WM_VISIBLE_NAME
# or _NET_WM_NAME (tint2, lxpanel). A screenshot of the minimised window's
# button goes to SHOTS.
# The title's figure is judged by FIGURE_WATCH (tests/linux/FigureWatch.cpp)
# against the system's around the program's own reads.
# Usage: program_on_x11.sh PELVORIN SHOTS FIGURE_WATCH. Exit 77 (skipped) without a display.
set -uo pipefail
prog=$1 shots=${2:-} figure_watch=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../lib/checks.sh"
desktop=${PELVORIN_DESKTOP:-unknown}
x11_require_display --wm
[[ -x $figure_watch ]] || { echo "usage: $0 PELVORIN SHOTS FIGURE_WATCH" >&2; exit 2; }

x11_start "$prog"

poll 20 find_main || fail "no visible window \"Pelvorin\""

# Read once the window manager has placed it and stopped moving it.
info=$(settled 10 xwininfo -id "$win") || fail "the window's geometry did not settle"
width=$(awk '/^  Width:/ {print $2}' <<<"$info")
height=$(awk '/^  Height:/ {print $2}' <<<"$info")
# The stored 207 x 112, wider where the figures need it (x11.dpi96 checks
# that every figure row fits).
((width >= 207 && height == 112)) || fail "client size ${width}x$height, not 207 or more x 112"
xprop -id "$win" WM_NAME | grep -q '= "Pelvorin"$' || fail "caption: $(xprop -id "$win" WM_NAME)"

# A fixed frame: the size limits, and no resize or maximise offered, in the
# Motif hints and in what the window manager allows.
hints=$(xprop -id "$win" WM_NORMAL_HINTS)
grep -q "minimum size: $width by 112" <<<"$hints" && grep -q "maximum size: $width by 112" <<<"$hints" ||
    fail "size hints: $hints"
motif=$(xprop -id "$win" _MOTIF_WM_HINTS | sed -n 's/.* = //p')
IFS=', ' read -r mflags mfuncs mdecor _ <<<"$motif"
((mflags & 1)) && ! ((mfuncs & 1)) && ! ((mfuncs & 0x12)) || fail "Motif functions allow resize or maximise: $motif"
! ((mflags & 2)) || ! ((mdecor & 0x45)) || fail "Motif decorations offer resize handles or maximise: $motif"
allowed() { xprop -id "$win" _NET_WM_ALLOWED_ACTIONS; }
! allowed | grep -qE '_NET_WM_ACTION_(RESIZE|MAXIMIZE_HORZ|MAXIMIZE_VERT)' ||
    fail "$desktop allows resize or maximise: $(allowed)"

# What the panels show for the window: libwnck's name and state, and the
# visible name (written by some window managers) or else the window's name.
# MATE's window list labels from libwnck's icon name instead, and plain
# GNOME lists windows only in its overview, by their name.
# One libwnck reading serves a whole check (starting Python is slow).
wnck_read() { facts=$(/usr/bin/python3 "$here/wnck.py" "$win" 2>/dev/null); }
wnck() { sed -n "s/^$1 //p" <<<"${facts:-}"; }
panel_name() {
    local v
    v=$(xprop -id "$win" _NET_WM_VISIBLE_NAME | sed -n 's/.* = "\(.*\)"$/\1/p')
    [[ -n $v ]] || v=$(xprop -id "$win" _NET_WM_NAME | sed -n 's/.* = "\(.*\)"$/\1/p')
    printf '%s\n' "$v"
}
# The overview's entry for the window: its title there ("" when not listed).
# On Wayland, with or without the AppIndicator extension (no taskbar either
# way), the overview is where the window's name is seen.
. "$here/gnome-shell-lib.sh"
gnome_overview=''
[[ $desktop != gnome && $desktop != gnome-wayland* ]] || gnome_overview=1
overview_name() {
    [[ -n $gnome_overview ]] || return 0
    gnome_overview_name "$win"
}
on_screen() {
    wnck_read && [[ $(wnck name) == Pelvorin && $(wnck minimized) == 0 && $(panel_name) == Pelvorin ]] &&
        { [[ -z $gnome_overview ]] || [[ $(overview_name) == Pelvorin ]]; }
}
poll 5 on_screen || fail "on screen the panels read \"$(wnck name)\" / \"$(panel_name)\", not the caption"

# The title follows FreeMemory: "Ridi Zur : N Mb" in both icon-name properties.
poll 10 titled WM_ICON_NAME _NET_WM_ICON_NAME || fail "icon name: $(xprop -id "$win" WM_ICON_NAME _NET_WM_ICON_NAME)"
# What MATE's window list shows, on screen too.
wnck_title() { wnck_read && [[ -n $(name_mib "$(wnck icon_name)") ]]; }
poll 5 wnck_title || fail "libwnck's icon name (MATE's window list) is \"$(wnck icon_name)\", not the title"
# Both are written on every tick; read between two writes they may differ once.
same_names() { [[ $(title_mib WM_ICON_NAME) == "$(title_mib _NET_WM_ICON_NAME)" ]]; }
poll 2 same_names || fail "WM_ICON_NAME and _NET_WM_ICON_NAME differ"
# The figure against the system's: each new figure lies within what
# MemAvailable was around the tick that read it, while other programs move
# the memory (see FigureWatch.cpp).
watch_log=$(mktemp)
x11_at_exit "rm -f '$watch_log' '$watch_log.minimised'"
"$figure_watch" "$win" _NET_WM_ICON_NAME 20 3 >"$watch_log" ||
    fail "the icon name's figures against MemAvailable: $(tr '\n' ';' <"$watch_log")"
meminfo=$(grep -m1 '^seen ' "$watch_log" | cut -d' ' -f2-)
xprop -id "$win" WM_NAME | grep -q '= "Pelvorin"$' || fail "the caption changed with the title"

# Minimised, every panel labels the button with the title, and the label
# follows the figure. The sources are read one after another while the
# program writes the title every 500 ms: each must show one of the figures
# the program wrote meanwhile, each of them judged against the system's as
# above (the watch runs in the background for the whole time).
xdotool windowminimize "$win"
"$figure_watch" "$win" _NET_WM_ICON_NAME 60 1000 >"$watch_log.minimised" &
watch=$!
x11_track "$watch"
written() { cut -d' ' -f2 "$watch_log.minimised"; }
titled_button() {
    local figures f
    wnck_read || return 1
    figures=("$(name_mib "$(wnck name)")" "$(name_mib "$(panel_name)")" "$(title_mib _NET_WM_ICON_NAME)"
        "$(name_mib "$(wnck icon_name)")")
    [[ -z $gnome_overview ]] || figures+=("$(name_mib "$(overview_name)")")
    [[ $(wnck minimized) == 1 ]] || return 1
    for f in "${figures[@]}"; do [[ -n $f ]] && grep -qx -- "$f" <(written) || return 1; done
}
poll 10 titled_button || fail "minimised, the panels read \"$(wnck name)\" / \"$(panel_name)\" (minimised: $(wnck minimized)), icon name $(title_mib _NET_WM_ICON_NAME), the program wrote $(written | tr '\n' ' ')"
for _ in 1 2 3; do
    sleep 0.5
    poll 5 titled_button || fail "the button's label did not follow the title: \"$(wnck name)\" / \"$(panel_name)\", icon name $(title_mib _NET_WM_ICON_NAME), the program wrote $(written | tr '\n' ' ')"
done
x11_stop "$watch"
! grep -q -e ' wrong$' -e '^the ' "$watch_log.minimised" ||
    fail "minimised, the icon name's figures against MemAvailable: $(grep -e ' wrong$' -e '^the ' "$watch_log.minimised" | tr '\n' ';')"
if [[ -n $shots ]]; then
    mkdir -p "$shots"
    # XWayland is rootless: its root window holds no picture; the shell's
    # own screenshot does.
    if [[ $desktop == gnome-wayland* ]]; then
        shell_screenshot "$shots/taskbar-$desktop.png" || fail "no screenshot from the shell"
    else
        import -window root "$shots/taskbar-$desktop.png" || fail "no screenshot of the taskbar"
    fi
fi
wnck_read
label=$(wnck name)
# Restored, the frame carries the caption again.
xdotool windowactivate "$win" 2>/dev/null
poll 10 on_screen || fail "restored, the panels read \"$(wnck name)\" / \"$(panel_name)\", not the caption"
xprop -id "$win" WM_NAME | grep -q '= "Pelvorin"$' || fail "restored caption: $(xprop -id "$win" WM_NAME)"

position() { xwininfo -id "$win" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x "," y}'; }
# Where the window stays once restored (a window manager may animate it
# back from its button): the position the style changes must keep.
before=$(settled 10 position) || fail "the restored window did not come to rest"
# The style and the place, read together until they stop changing.
style_place() {
    local s
    s=$(xprop -id "$win" _NET_WM_STATE) || return 1
    [[ $s == *_NET_WM_STATE_ABOVE* ]] && printf 'above ' || printf 'normal '
    position
}

# The popup menu's items by keyboard; each time the style at the place the
# window had.
state_reads style_place "normal $before" || fail "before On Top the window is \"$now\", expected \"normal $before\""
choose "$win" 1
expect_state style_place "above $before" "after On Top"
find_main || fail "the window disappeared after On Top"
choose "$win" 2
expect_state style_place "normal $before" "after Normal"
find_main || fail "the window disappeared after Normal"
echo "ok on $desktop: window $win, ${width}x$height, fixed frame, icon name's figure $meminfo, minimised button \"$label\", On Top and Normal"
