#!/usr/bin/env bash
# The real program on Wayland alone: weston with Qt's Wayland platform, no X
# server for the program. It starts, shows its figures, and survives a click
# on the maximise button that Qt draws on its frame; with an X display as
# well, it runs on X11.
# weston shows its output through its X11 backend, in a window on an X
# display of this script's own with no window manager (the script runs
# itself again in such a session): pointer events then go straight to weston
# (a window manager's focus clicks and grabs leave weston's pointer behind).
# Usage: wayland_maximise.sh PELVORIN. Exit 77 (skipped) without Xvfb,
# weston or Qt's Wayland plugin.
set -uo pipefail
prog=$1
command -v Xvfb >/dev/null || { echo "no Xvfb: skipped"; exit 77; }
command -v weston >/dev/null || { echo "no weston: skipped"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)
if [[ ${PELVORIN_DESKTOP:-} != bare ]]; then
    exec "$here/../../scripts/xsession.sh" --desktop bare bash "$0" "$@"
fi
. "$here/../lib/checks.sh"
plugins=$(qtpaths6 --plugin-dir 2>/dev/null || qmake6 -query QT_INSTALL_PLUGINS 2>/dev/null)
[[ -e $plugins/platforms/libqwayland-generic.so ]] || { echo "no Qt Wayland plugin: skipped"; exit 77; }

x11_tmpdir tmp wayland
chmod 0700 "$tmp"
fail_show "program (the last of its Wayland requests and events)" "$tmp/prog.log" 40
fail_show weston "$tmp/weston.log" 20
width=800 height=600
# Without its animations (scripts/desktops/weston.ini): a new window would
# zoom in, and a read in the meantime finds it scaled.
ini=$(cd "$here/../../scripts/desktops" && pwd)/weston.ini
XDG_RUNTIME_DIR=$tmp weston --config="$ini" --backend=x11-backend.so --width=$width --height=$height \
    --socket=wayland-test --idle-time=0 </dev/null >"$tmp/weston.log" 2>&1 &
x11_track $!
poll 20 test -S "$tmp/wayland-test" || fail "weston did not start"
grep -qF "Using config file '$ini'" "$tmp/weston.log" || fail "weston did not read $ini"
# weston names the X window of its output in its log.
output() { sed -n 's/.*x11 output .*, window id \([0-9]*\)$/\1/p' "$tmp/weston.log" | head -n1; }
has_output() { [[ -n $(output) ]]; }
poll 20 has_output || fail "no weston window on $DISPLAY"
wout=$(output)

# Wayland alone: no DISPLAY, no platform chosen; Qt picks Wayland itself.
# libwayland logs the requests the program makes (WAYLAND_DEBUG): the
# maximise request shows that the click reached the button.
env -u DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$tmp" WAYLAND_DISPLAY=wayland-test WAYLAND_DEBUG=client \
    "$prog" >"$tmp/prog.log" 2>&1 &
pid=$!
x11_track $pid
alive() { kill -0 "$pid" 2>/dev/null; }

# The client area, found on weston's output: the first row with 200 black
# pixels in a line (weston's own background and panel are not black);
# prints where the line starts, how long it is, and how many white (text)
# pixels the 207 x 112 client area below it has.
shot() { import -window "$wout" -depth 8 rgb:- 2>/dev/null; }
client_at() {
    shot | /usr/bin/env python3 -c '
import sys
w, h = int(sys.argv[1]), int(sys.argv[2])
data = sys.stdin.buffer.read()
stride, black = 3 * w, b"\0\0\0"
# The search for 200 black pixels in a row is left to bytes.find: a read
# must stay quick on a loaded machine, or nothing reads the same twice.
pos = 0
while True:
    i = data.find(black * 200, pos)
    if i < 0:
        sys.exit(1)
    i += -i % 3  # the first whole black pixel of the line
    y, left = divmod(i, stride)
    left //= 3
    end = left
    while end < w and data[y * stride + 3 * end:y * stride + 3 * end + 3] == black:
        end += 1
    if end - left >= 200:
        break
    pos = i + 3  # a line that runs on into the next row
text = sum(data[3 * (r * w + c):3 * (r * w + c) + 3] == b"\xff\xff\xff"
           for r in range(y, min(h, y + 112)) for c in range(left, min(w, left + 207)))
print(left, y, end - left, text)' "$width" "$height"
}
# What a check compares, read through settled: the client area's place, its
# width, and whether it shows the figures (six lines and the amount box's
# label in white; the count itself moves with the figures on every tick).
client_state() {
    local x y run text
    alive && read -r x y run text < <(client_at) && echo "$x $y $run $((text > 500 ? 1 : 0))"
}
state=$(settled 30 client_state) || { alive || fail "the program ended at start"; fail "no window of the program at rest on weston's output (last read: $(client_state))"; }
read -r x y own figures <<<"$state"
# At least 207 px wide, as wide as its figures need.
((own >= 207 && figures)) || fail "the window at rest is not 207 px wide or more with its figures shown (x y width figures: $state)"
grep -q 'libQt6WaylandClient' "/proc/$pid/maps" || fail "the program does not run on Wayland"

# Qt's frame: the maximise button is 37 px left of the client area's right
# edge and 15 px above its top (the close button 23 px further right). The
# pointer comes in over the client area, then goes to the button. It
# comes in from outside weston's window: weston moves its own pointer by
# the X pointer's moves since it last entered, and one that was already
# inside when weston started may be elsewhere (seen: on the panel).
pointer_to $((width + 20)) $((height + 20)) || fail "the pointer did not leave weston's window"
pointer_to --window "$wout" $((x + 150)) $((y + 50)) || fail "the pointer did not come over the window"
pointer_to --window "$wout" $((x + own - 37)) $((y - 15)) || fail "the pointer did not come to the maximise button"
xdotool click 1
wait_for 10 "the program's maximise request" grep -q 'xdg_toplevel@[0-9]*\.set_maximized()' "$tmp/prog.log" ||
    fail "the click at $((x + own - 37)),$((y - 15)) of weston's output did not reach the maximise button"
# The compositor answers with a configure to its full size; the program
# must still run and come back to its own size (as wide as at first, where
# a maximised one fills the output).
back() { state=$(settled 20 client_state) && read -r _ _ run figures <<<"$state" && ((run < own + 13 && figures)); }
state=''
poll 30 back || {
    alive || fail "the program ended after a click on maximise"
    import -window "$wout" "${TMPDIR:-/tmp}/wayland-after-maximise.png"
    fail "the window did not go back to its size (x y width figures: $state; screenshot in ${TMPDIR:-/tmp}/wayland-after-maximise.png)"
}
alive || fail "the program ended after a click on maximise"
grep -qi 'protocol error' "$tmp/prog.log" && fail "a protocol error was reported"
x11_stop "$pid"

# With an X display as well (XWayland), X11 is chosen.
XDG_RUNTIME_DIR="$tmp" WAYLAND_DISPLAY=wayland-test "$prog" >"$tmp/prog.log" 2>&1 &
pid=$!
x11_track $pid
on_x11() { xdotool search --all --onlyvisible --pid "$pid" --name '^Pelvorin$' | grep -q .; }
poll 20 on_x11 || fail "with DISPLAY and WAYLAND_DISPLAY set the program did not show an X11 window"
echo "ok: Wayland alone at $x,$y survived maximise; X11 chosen with an X display"
