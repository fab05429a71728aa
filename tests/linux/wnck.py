# What the panels know of a window, asked from libwnck, the library that
# xfce4-panel's task list (and others) read windows through.
# Usage: python3 wnck.py XID   prints one line per fact:
#   name NAME / icon_name NAME / minimized 0|1 / skip_tasklist 0|1 /
#   transient XID|0
# (MATE's window list labels its buttons with the icon name.)
# Exit 1 when libwnck does not list the window.
import sys

import gi

gi.require_version("Wnck", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk, Wnck  # noqa: E402

Gtk.init([])
xid = int(sys.argv[1], 0)
screen = Wnck.Screen.get_default()
screen.force_update()
for window in screen.get_windows():
    if window.get_xid() == xid:
        parent = window.get_transient()
        print("name", window.get_name())
        print("icon_name", window.get_icon_name())
        print("minimized", int(window.is_minimized()))
        print("skip_tasklist", int(window.is_skip_tasklist()))
        print("transient", parent.get_xid() if parent else 0)
        sys.exit(0)
sys.exit(1)
