#!/usr/bin/env bash
# The about box of the real program on the X display the harness gives
# (Xvfb with a window manager and panel): opened from the popup menu,
# 265 x 258, a fixed dialog of the main window (transient for it, so the
# panels give it no button of their own), its picture on the screen, closed
# by Alt+F4 through the window manager, again and again.
# Usage: about_on_x11.sh PELVORIN. Exit 77 (skipped) without a display.
set -uo pipefail
prog=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../lib/checks.sh"
x11_require_display --wm
x11_tmpdir tmp about

x11_start "$prog"

no_about() { [[ -z $(x11_visible About) ]]; }
poll 20 find_main || fail "no visible window \"Pelvorin\""

# The picture's colours at the points the checks look at, from one
# screenshot of the box, as RRGGBB: band 1, band 3, the square's pen and
# brush, the dot's blue and light brush.
points=(150,40 150,230 20,6 13,13 31,31 31,24)
expected="C0C0C0 C0C0C0 000000 0166FE 0000FF 0080FF"
colours() {
    local format='' p
    for p in "${points[@]}"; do format+="%[hex:p{$p}] "; done
    import -window "$about" "$tmp/about.png" 2>/dev/null &&
        convert "$tmp/about.png" -format "$format" info: | sed 's/\([0-9A-F]\{6\}\)[0-9A-F]*/\1/g; s/ $//'
}

for round in 1 2 3; do
    # Right click, then the third item by keyboard (the separator is skipped).
    x11_popup --window "$win" 60 40 || fail "round $round: no popup menu"
    xdotool key Down Down Down Return
    poll 10 find_about || fail "round $round: no visible window \"About\" after the About item"
    info=$(settled 5 xwininfo -id "$about") || fail "round $round: the box did not come to rest"
    width=$(awk '/^  Width:/ {print $2}' <<<"$info")
    height=$(awk '/^  Height:/ {print $2}' <<<"$info")
    [[ $width == 265 && $height == 258 ]] || fail "round $round: client size ${width}x$height, not 265x258"
    xprop -id "$about" WM_TRANSIENT_FOR | grep -q "window id # $(printf '0x%x' "$win")\$" ||
        fail "round $round: the box is not transient for the main window: $(xprop -id "$about" WM_TRANSIENT_FOR)"
    owner=$(/usr/bin/python3 "$here/wnck.py" "$about" | sed -n 's/^transient //p')
    [[ $owner == "$win" ]] || fail "round $round: libwnck sees the box's parent as '$owner', not $win"
    hints=$(xprop -id "$about" WM_NORMAL_HINTS)
    grep -q 'minimum size: 265 by 258' <<<"$hints" && grep -q 'maximum size: 265 by 258' <<<"$hints" ||
        fail "round $round: size hints: $hints"

    # What the X server shows of the box, once painted: the same colours on
    # consecutive screenshots, and the ones the box draws.
    painted() { got=$(settled 15 colours) && [[ $got == "$expected" ]]; }
    got=''
    poll 30 painted || fail "round $round: the box shows $got at ${points[*]}, expected $expected"

    # Alt+F4 goes to the window manager, which asks the box to close. On
    # Wayland the compositor takes the keys from its own keyboard (XTEST
    # keys reach XWayland's clients only): the shell's virtual one.
    x11_activate "$about" || fail "round $round: could not activate the box"
    if [[ ${PELVORIN_DESKTOP:-} == gnome-wayland* ]]; then
        . "$here/gnome-shell-lib.sh"
        shell_keys Alt_L+F4 || fail "round $round: the shell took no keys"
    else
        xdotool key alt+F4
    fi
    poll 10 no_about || fail "round $round: Alt+F4 did not close the box"
    find_main || fail "round $round: the main window went away with the box"
done
echo "ok: the About item opened a 265x258 box and Alt+F4 closed it, three times"
