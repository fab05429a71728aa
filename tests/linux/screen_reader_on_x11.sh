#!/usr/bin/env bash
# The real program as a screen reader (Orca) reads it, over the AT-SPI bus:
# a private session bus with the accessibility bus on it, accessibility
# switched on as Orca switches it on (org.a11y.Status IsEnabled), then the
# program, read from outside by screen_reader.py (pyatspi) while the
# keyboard drives it: the labels and the amount box of the main window,
# the name changes of the figures, the popup menu by Shift+F10 and the Menu
# key, the about box and Escape closing it.
# Usage: screen_reader_on_x11.sh PELVORIN. Exit 77 (skipped) without a display.
set -uo pipefail
prog=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../lib/checks.sh"
x11_require_display --wm
if [[ -z ${PELVORIN_A11Y_SESSION:-} ]]; then
    # A session bus of this test's own, ended with it.
    exec env PELVORIN_A11Y_SESSION=1 dbus-run-session -- bash "$0" "$@"
fi

/usr/libexec/at-spi-bus-launcher --launch-immediately &
x11_track $!
# Asked of the session bus itself: a call to org.a11y.Bus would have the bus
# start a second launcher while this one registers.
bus_ready() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus | grep -q 'boolean true'
}
wait_for 10 "the accessibility bus" bus_ready || exit 1
# A method call (dbus-send sends a signal unless it waits for a reply).
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null || fail "cannot switch accessibility on"

x11_start "$prog"
wait_for 20 "a visible window \"Pelvorin\"" find_main || exit 1
/usr/bin/python3 "$here/screen_reader.py" "$pid" "$win" || fail "what a screen reader reads (above)"
echo "ok: the screen reader's view of the program"
