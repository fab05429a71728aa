#!/usr/bin/env bash
# TrayDemo's icon docked in the panel's own tray shows the panel behind it:
# the image's transparent corners let the panel through, as on the screen
# (the root window read back), and the image itself is drawn over it.
#   check-icon-background.sh TRAYDEMO
# Run on a desktop that scripts/xsession.sh makes ($PELVORIN_DESKTOP names
# it), the program without a session bus so that it docks the XEmbed way.
# Judged on the panels whose tray shows the icon's own window on the
# screen: IceWM, xfce4-panel, tint2 and lxpanel; elsewhere skipped (77).
#
# TrayDemo's image (TrayDemo.dfm) is a blue disc on a 16 x 16 square whose
# corners are fully transparent; the real program's (main_window/Pelvorin.ico)
# is opaque to the edge, so only TrayDemo shows what is behind its corners.
# Each pixel one step inside a corner of the icon must match the panel one
# step outside the icon on the same row (on the corner's side: a panel may
# shade from top to bottom, as lxpanel does), and the centre must be the
# image's blue.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../lib/checks.sh"
[ $# -eq 1 ] || { echo "usage: $0 TRAYDEMO" >&2; exit 2; }
program=$1
x11_require_display
desktop=${PELVORIN_DESKTOP:-icewm}
case $desktop in
icewm | xfce | openbox-tint2 | openbox-lxpanel) ;;
*) echo "check-icon-background: the icon's background is not judged on $desktop: skipped"; exit 77 ;;
esac
unset DBUS_SESSION_BUS_ADDRESS
demo_files icon-background
checks_named "check-icon-background ($desktop)"
demo_start "$program"

read -r screen_w screen_h < <(xwininfo -root | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
# The docked icon: the program's XEmbed client that the window manager does
# not frame (override-redirect), inside a tray (not on the root window),
# viewable and wholly on the screen (xfce's tray first places a new icon
# far outside). Its geometry as "X Y W H".
icon_geometry() {
    local w info
    for w in $(xdotool search --pid "$pid" 2>/dev/null); do
        xprop -id "$w" _XEMBED_INFO 2>/dev/null | grep -q ' = ' || continue
        info=$(xwininfo -id "$w" 2>/dev/null) || continue
        echo "$info" | grep -q 'Override Redirect State: yes' || continue
        echo "$info" | grep -q IsViewable || continue
        [ "$(parent_of "$w")" != "$root" ] || continue
        echo "$info" | awk -v sw="$screen_w" -v sh="$screen_h" '
            /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
            /Width:/ { w = $NF } /Height:/ { h = $NF }
            END { if (w == "" || x < 1 || y < 0 || x + w >= sw || y + h > sh) exit 1; print x, y, w, h }' && return 0
    done
    return 1
}
wait_for 30 "the icon docked in the $desktop tray" icon_geometry || fail "the icon did not dock"

# What the screen shows around the icon: its geometry, then for each corner
# the pixel one step inside and the panel's one step outside on that row,
# then the centre, as "R,G,B".
measure() {
    local g x y w h
    g=$(icon_geometry) || return 1
    read -r x y w h <<<"$g"
    import -window root "$work/screen.png" 2>/dev/null || return 1
    local points=("$((x + 1)) $((y + 1))" "$((x - 1)) $((y + 1))"
        "$((x + w - 2)) $((y + 1))" "$((x + w)) $((y + 1))"
        "$((x + 1)) $((y + h - 2))" "$((x - 1)) $((y + h - 2))"
        "$((x + w - 2)) $((y + h - 2))" "$((x + w)) $((y + h - 2))"
        "$((x + w / 2)) $((y + h / 2))")
    # One read of the region around the icon; its pixels picked from that.
    local crop
    crop=$(convert "$work/screen.png" -crop "$((w + 2))x$((h + 2))+$((x - 1))+$((y - 1))" +repage -depth 8 txt:- 2>/dev/null) ||
        return 1
    printf '%s' "$g"
    local p px py c
    for p in "${points[@]}"; do
        read -r px py <<<"$p"
        c=$(echo "$crop" | awk -F'[:(), ]+' -v x=$((px - x + 1)) -v y=$((py - y + 1)) \
            '$1 == x && $2 == y { printf "%d,%d,%d", $3, $4, $5; found = 1; exit } END { exit !found }') || return 1
        printf ' %s' "$c"
    done
    echo
}
# The tray may still move the icon, or the program repaint it: the same
# reading three times in a row.
reading=$(SETTLE_READS=3 SETTLE_GAP=0.3 settled 30 measure) || fail "the screen around the icon did not settle"
read -r x y w h tl tl_out tr tr_out bl bl_out br br_out centre <<<"$reading"
say "icon ${w}x${h} at $x,$y; inside/outside: top left $tl/$tl_out," \
    "top right $tr/$tr_out, bottom left $bl/$bl_out, bottom right $br/$br_out; centre $centre"

# Two colours within a few levels on each channel.
colour_near() { awk -v a="$1" -v b="$2" 'BEGIN { split(a, p, ","); split(b, q, ",")
    for (i = 1; i <= 3; i++) { d = p[i] - q[i]; if (d < -6 || d > 6) exit 1 } }'; }
bad=''
colour_near "$tl" "$tl_out" || bad="$bad top left $tl against the panel's $tl_out;"
colour_near "$tr" "$tr_out" || bad="$bad top right $tr against the panel's $tr_out;"
colour_near "$bl" "$bl_out" || bad="$bad bottom left $bl against the panel's $bl_out;"
colour_near "$br" "$br_out" || bad="$bad bottom right $br against the panel's $br_out;"
[ -z "$bad" ] || fail "the icon's corners do not show the panel behind them:$bad"
# The image is there, over the background (TrayDemo.dfm's blue).
demo_image_blue "$centre" ||
    fail "the icon's centre is $centre, not the image's blue"

demo_quit
say "all checks passed"
