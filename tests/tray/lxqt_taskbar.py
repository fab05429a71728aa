"""The task bar buttons lxqt-panel shows, read from its accessible tree.

Usage: /usr/bin/python3 lxqt_taskbar.py
Prints the name of each button of lxqt-panel's task bar that is showing,
one a line (the panel labels a window's button with the window's name).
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


desktop = pyatspi.Registry.getDesktop(0)
found = False
for i in range(desktop.childCount):
    app = desktop.getChildAtIndex(i)
    if app is not None and app.name == "lxqt-panel":
        found = True
        walk(app)
sys.exit(0 if found else 1)
