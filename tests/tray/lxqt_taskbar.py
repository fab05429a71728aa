"""The task bar buttons lxqt-panel shows, read from its accessible tree.

Usage: /usr/bin/python3 lxqt_taskbar.py [--serve]
Prints the name of each button of lxqt-panel's task bar that is showing,
one a line (the panel labels a window's button with the window's name).
With --serve it answers each line read from standard input so, ending each
answer with a line "--end" ("--none" when lxqt-panel is not on the bus): a
check that reads often pays for starting Python and the bus once.
lxqt-panel's buttons are checkable: "check box" objects, named after the
window; the desktop switcher's ("1", "2", ...) are check boxes too.
Exit 1 when lxqt-panel is not on the accessibility bus (accessibility must
be on: org.a11y.Status IsEnabled).
"""

import sys

import pyatspi


def showing(obj):
    return obj.getState().contains(pyatspi.STATE_SHOWING)


def walk(obj, depth=0):
    if obj is None or depth > 20:
        return
    try:
        if obj.getRole() == pyatspi.ROLE_CHECK_BOX and showing(obj):
            print(obj.name)
        for i in range(obj.childCount):
            walk(obj.getChildAtIndex(i), depth + 1)
    except Exception:  # an object that went while it was read
        pass


def read():
    desktop = pyatspi.Registry.getDesktop(0)
    found = False
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "lxqt-panel":
            found = True
            walk(app)
    return found


if sys.argv[1:] == ["--serve"]:
    for _ in sys.stdin:
        print("--end" if read() else "--none", flush=True)
    sys.exit(0)
sys.exit(0 if read() else 1)
