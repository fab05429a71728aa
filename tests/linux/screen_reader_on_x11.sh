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

a11y_on

x11_start "$prog"
wait_for 20 "a visible window \"Pelvorin\"" find_main || exit 1
/usr/bin/python3 "$here/screen_reader.py" "$pid" "$win" || fail "what a screen reader reads (above)"
echo "ok: the screen reader's view of the program"
