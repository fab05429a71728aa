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
. "$(dirname "$0")/../../scripts/x11-lib.sh"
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
find_main() { win=$(x11_visible Pelvorin); [[ -n $win ]]; }
find_about() { about=$(x11_visible About); [[ -n $about ]]; }
poll 20 find_main || fail "no visible window \"Pelvorin\""
# At least the stored 207 wide, scaled, and wider where the figures need it
# (the picture check says whether every row fits).
read -r width height < <(size_of "$win" | tr x ' ')
((width >= $(S 207) && height == $(S 112))) || fail "client size $(size_of "$win"), not $(S 207) or more x $(S 112)"

# The picture, once the first tick has written the figures (the icon name
# carries the title from then on) and they are painted: checked until it
# is right or 5 s have passed.
titled() { xprop -id "$win" WM_ICON_NAME | grep -q 'Ridi Zur : '; }
poll 10 titled || fail "no first tick"
main_right() {
    import -window "$win" "$shots/main-window.png" && convert "$shots/main-window.png" "$tmp/main.ppm" &&
        "$check" main "$dpi" "$tmp/main.ppm" >"$tmp/main.txt"
}
poll 5 main_right || fail "main window picture: $(cat "$tmp/main.txt")"

xdotool mousemove --window "$win" "$(S 60)" "$(S 40)" click 3
sleep 0.5
xdotool key Down Down Down Return
poll 10 find_about || fail "no visible window \"About\" after the About item"
[[ $(size_of "$about") == "$(S 265)x$(S 258)" ]] || fail "about box size $(size_of "$about"), not $(S 265)x$(S 258)"
about_right() {
    import -window "$about" "$shots/about.png" && convert "$shots/about.png" "$tmp/about.ppm" &&
        "$check" about "$dpi" "$tmp/about.ppm" >"$tmp/about.txt"
}
poll 5 about_right || fail "about box picture: $(cat "$tmp/about.txt")"
xdotool windowactivate --sync "$about" key alt+F4
echo "ok at $dpi dpi: main window $(size_of "$win"), about box $(S 265)x$(S 258), pictures in $shots"
