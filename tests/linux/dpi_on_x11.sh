#!/usr/bin/env bash
# The real program with the X server's screen at DPI pixels per inch
# (Xft.dpi, loaded with xrdb before the program starts, as a desktop does):
# the main window's client size, the picture of its labels and amount box,
# and the about box with its bands, logo and lines, all where the 96 dpi
# layout scaled by DPI / 96 puts them: the same layout as the Windows build.
# The screenshots go to SHOTS. The X resources are put back at the end.
# Usage: dpi_on_x11.sh PELVORIN PIXEL_CHECK DPI SHOTS. Exit 77 (skipped) without a display.
set -uo pipefail
prog=$1 check=$2 dpi=$3 shots=$4
. "$(dirname "$0")/../lib/checks.sh"
x11_require_display --wm
x11_tmpdir tmp dpi
xrdb -query >"$tmp/resources"
restore_resources() { if [[ -s $tmp/resources ]]; then xrdb -load "$tmp/resources"; else xrdb -remove; fi; }
x11_at_exit restore_resources
S() { echo $(( ($1 * dpi + 48) / 96 )); }  # MulDivRound for positive lengths
size_of() { xwininfo -id "$1" | awk '/^  Width:/ {w=$2} /^  Height:/ {h=$2} END {print w "x" h}'; }

echo "Xft.dpi: $dpi" | xrdb -merge
xrdb -query | grep -q "^Xft.dpi:[[:space:]]*$dpi\$" || fail "Xft.dpi did not take: $(xrdb -query)"
mkdir -p "$shots"

x11_start "$prog"
poll 20 find_main || fail "no visible window \"Pelvorin\""
# At least the stored 207 wide, scaled, and wider where the figures need it
# (the picture check says whether every row fits).
size=$(settled 10 size_of "$win") || fail "the main window did not come to rest"
read -r width height < <(tr x ' ' <<<"$size")
((width >= $(S 207) && height == $(S 112))) || fail "client size $size, not $(S 207) or more x $(S 112)"

# The picture, once the first tick has written the figures (the icon name
# carries the title from then on) and they are painted.
poll 10 titled || fail "no first tick"
# right main|about NAME WIN: the picture of WIN, kept as SHOTS/NAME.png.
right() { picture_right "$check" "$1" "$dpi" "$3" "$shots/$2.png" "$tmp/$2.ppm"; }
# The box opens with the proposal selected (drawn highlighted): a click in
# it places the caret, and the picture shows the box's own colours. Clicked
# again in each round: another check on the same display may have moved the
# pointer before the click.
clicked_right() {
    pointer_to --window "$win" "$(S 150)" "$(S 94)" && xdotool click 1 && right main main-window "$win"
}
verdict=''
poll 30 clicked_right || fail "main window picture: $verdict"

x11_popup --window "$win" "$(S 60)" "$(S 40)" || fail "no popup menu"
xdotool key Down Down Down Return
poll 10 find_about || fail "no visible window \"About\" after the About item"
size=$(settled 5 size_of "$about") || fail "the about box did not come to rest"
[[ $size == "$(S 265)x$(S 258)" ]] || fail "about box size $size, not $(S 265)x$(S 258)"
verdict=''
poll 30 right about about "$about" || fail "about box picture: $verdict"
x11_activate "$about" || fail "could not activate the about box"
xdotool key alt+F4
echo "ok at $dpi dpi: main window $(size_of "$win"), about box $size, pictures in $shots"
