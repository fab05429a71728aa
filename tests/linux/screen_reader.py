"""What a screen reader reads of the running program over AT-SPI.

Usage: /usr/bin/python3 screen_reader.py PID WINDOW
PID is the program's process, WINDOW its main X window (for the keyboard
and the window's position). Accessibility must be on and the program
started after that. Prints one line per failure; exit code 0 when all is
right.
"""

import os
import re
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

PID = int(sys.argv[1])
WINDOW = sys.argv[2]

FIGURE = re.compile(r"^(Total Memory  |Ridi  Zurory  |Swap file     |Avail\. page   |Disk usage    |Total MemoryV ): \d+ Mb$")
ABOUT_LINES = [
    "Memory Watch",
    "Brevania - Vellmar",
    "14 Quillon Row, Vellmar 40217",
    "Tel/Fax : +00 555 0142 / +00 555 0143",
    "EMail : hello@pelvorin.example",
    "Web  : www.pelvorin.example",
    "Product : Pelvorin",
    "Version : 1.0a",
    "Copyright : (c) 2026 Pelvorin Works",
    "Comments : ",
]
MENU_ITEMS = ["On Top", "Normal", "About"]

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, flush=True)


def pump(seconds):
    """Runs the GLib loop (which delivers AT-SPI events) for SECONDS."""
    loop = GLib.MainLoop()
    GLib.timeout_add(int(seconds * 1000), loop.quit)
    loop.run()


def wait(seconds, what, read):
    """Calls READ until it gives a true value, or reports WHAT at the deadline."""
    end = time.monotonic() + seconds
    last = None
    while time.monotonic() < end:
        try:
            last = read()
        except Exception:  # a window going away mid-walk
            last = None
        if last:
            return last
        pump(0.1)
    fail("timed out waiting for " + what)
    return None


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.get_process_id() == PID:
            app.clear_cache()
            return app
    return None


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def window(name):
    """The program's showing top-level window named NAME."""
    app = application()
    if app is None:
        return None
    for w in app:
        if w is not None and w.name == name and w.getState().contains(pyatspi.STATE_SHOWING):
            return w
    return None


def labels(top):
    return [n.name for n in walk(top) if n.getRoleName() == "label"]


def key(*keys):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True)


def active_window():
    """The window the window manager names active (the first item: xfwm4 writes two)."""
    out = subprocess.run(["xprop", "-root", "-notype", "-f", "_NET_ACTIVE_WINDOW", "32x", " $0\n",
                          "_NET_ACTIVE_WINDOW"], capture_output=True, text=True).stdout.split()
    return int(out[-1].rstrip(","), 16) if out else None


def window_origin():
    info = subprocess.run(["xwininfo", "-id", WINDOW], check=True, capture_output=True, text=True).stdout
    x = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1))
    y = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1))
    return x, y


# ---- The main window once the figures are written ----


def main_window_read():
    w = window("Pelvorin")
    if w is None:
        return None
    names = labels(w)
    entries = [n for n in walk(w) if n.getRoleName() in ("text", "entry")]
    figures = [n for n in names if FIGURE.match(n)]
    if len(figures) != 6 or len(entries) != 1:
        return None
    entry = entries[0]
    text = entry.queryText()
    value = text.getText(0, text.characterCount)
    if value in ("", "0"):
        return None  # the proposal is not written yet
    return w, names, entry, value


found = wait(20, "the main window with six figures and the proposal, as a reader sees it", main_window_read)
if found is None:
    app = application()
    print("the program's tree:", [(n.getRoleName(), n.name) for n in walk(app)] if app else "no application")
    sys.exit(1)
main, names, entry, value = found
if main.getRoleName() not in ("frame", "window"):
    fail("the main window's role is %r" % main.getRoleName())
if sorted(names) != sorted([n for n in names if FIGURE.match(n)] + ["Try to free  :"]) or len(names) != 7:
    fail("the main window's labels are %r, not six figures and \"Try to free  :\"" % names)
unnamed = [(n.getRoleName(), n.name) for n in walk(main) if n is not main and not n.name]
if unnamed:
    fail("unnamed objects in the main window: %r" % unnamed)
if entry.name != "Try to free  :":
    fail("the amount box is named %r, not after the label in front of it" % entry.name)
if not entry.getState().contains(pyatspi.STATE_EDITABLE):
    fail("the amount box is not editable to a reader")
if not re.fullmatch(r"\d+", value):
    fail("the amount box's value is %r, not the proposed MiB" % value)


def selected_whole(box, text=None):
    """BOX has the focus and its whole text (TEXT, when given) is selected,
    so that what the user types replaces it."""
    t = box.queryText()
    n = t.characterCount
    return (box.getState().contains(pyatspi.STATE_FOCUSED) and n > 0 and t.getNSelections() == 1
            and tuple(t.getSelection(0)) == (0, n) and (text is None or t.getText(0, n) == text))


# The focus is on the box when the window opens, with the proposal selected.
if not selected_whole(entry, value):
    t = entry.queryText()
    fail("after start the box (%r, focused: %s) has the selections %r, not the whole proposal" %
         (value, entry.getState().contains(pyatspi.STATE_FOCUSED),
          [tuple(t.getSelection(i)) for i in range(t.getNSelections())]))


def runs_short_of(box):
    """The offsets of BOX's text whose attribute run does not hold them: a
    reader that reads a line run by run (Orca) stops where the runs stop."""
    t = box.queryText()
    short = []
    for offset in range(t.characterCount):
        _attrs, start, end = t.getAttributeRun(offset, False)
        if not start <= offset < end:
            short.append((offset, start, end))
    return short


short = runs_short_of(entry)
if short:
    fail("the box's text %r has attribute runs that leave out characters (offset, run start, run end): %r" %
         (value, short))

# ---- Name changes: as a label's, only when the caption changes ----

events = []


def on_event(event):
    # The name as the reader reads it when told: the source's own (Qt's name
    # changes carry the object, not the name), and when it was read.
    try:
        role, name = event.source.getRoleName(), event.source.name
    except Exception:
        role, name = "?", ""
    events.append((event.type, role, name, time.monotonic()))


pyatspi.Registry.registerEventListener(on_event, "object:property-change:accessible-name", "object:announcement",
                                       "object:text-changed")

# Move the available memory while the ticks run: a block of a helper
# process's own, made resident and let go again every 0.7 s, while this
# process does nothing but hear the events as they come (it ends with this
# one).
moving = "Ridi  Zurory  : "
MOVER = """
import os, sys, time
parent = int(sys.argv[1])
block = None
while os.getppid() == parent:
    block = None if block else b"\\x01" * (96 << 20)
    time.sleep(0.7)
"""


def moving_events():
    return [e for e in events if e[0].startswith("object:property-change:accessible-name") and e[2].startswith(moving)]


mover = subprocess.Popen([sys.executable, "-c", MOVER, str(os.getpid())])
try:
    end = time.monotonic() + 15
    while time.monotonic() < end and len(moving_events()) < 3:
        pump(0.2)
finally:
    mover.kill()
    mover.wait()
if len(moving_events()) < 3:
    fail("no name changes of the \"Ridi  Zurory\" figure while it changed: events %r" % events[:20])
# A name read for an event that came with the one before it (the reader was
# behind, both were waiting) is the name after both: only a name read at
# least half a tick (the figures change at most once a tick, 500 ms) after
# the row's previous one says what it was then.
last, read_at = {}, {}
for kind, role, data, at in events:
    if not kind.startswith("object:property-change:accessible-name"):
        fail("a %s event from a %s (%r): a label only changes its name" % (kind, role, data))
        continue
    if role != "label":
        continue
    if not FIGURE.match(data):
        fail("a label named %r" % data)
        continue
    row = data[:16]
    if row in ("Total Memory  : ", "Disk usage    : "):
        fail("a name change of %r, whose figure stays put" % data)
    if last.get(row) == data and at - read_at[row] >= 0.25:
        fail("a name change to the name it had: %r" % data)
    last[row], read_at[row] = data, at
pyatspi.Registry.deregisterEventListener(on_event, "object:property-change:accessible-name", "object:announcement",
                                         "object:text-changed")

# ---- The keyboard: Enter moves the focus to the form; the popup menu there ----

subprocess.run(["xdotool", "windowactivate", WINDOW], check=True)
wait(10, "the window to be active", lambda: active_window() == int(WINDOW, 0))
key("ctrl+a")
subprocess.run(["xdotool", "type", "0"], check=True)
key("Return")


def focus_on_form():
    w = window("Pelvorin")
    boxes = [n for n in walk(w) if n.getRoleName() in ("text", "entry")] if w else []
    if len(boxes) != 1:
        return False
    text = boxes[0].queryText()
    state = boxes[0].getState()
    return (text.getText(0, text.characterCount) == "0" and not state.contains(pyatspi.STATE_FOCUSED)
            and w.getState().contains(pyatspi.STATE_ACTIVE))


wait(10, "Enter on \"0\" to leave the focus on the form", focus_on_form)


# A reader learns of a popup menu from the menu's "showing" event, and
# reads its items from it.
menus = []


def on_menu(event):
    try:
        if event.source.getRoleName() == "popup menu":
            menus.append((event.detail1, event.source))
    except Exception:
        menus.append((0, None))  # gone before it could be read


pyatspi.Registry.registerEventListener(on_menu, "object:state-changed:showing")


def shown_menu():
    return next((m for shown, m in menus if shown and m is not None), None)


def menu_gone():
    return any(not shown for shown, _ in menus)


origin = window_origin()
for keys in (["shift+F10"], ["Menu"]):
    menus.clear()
    key(*keys)
    menu = wait(10, "the popup menu after %s on the form" % keys[0], shown_menu)
    if menu is None:
        continue
    items = [i.name for i in menu if i is not None and i.getRoleName() == "menu item"]
    if items != MENU_ITEMS:
        fail("after %s the menu's items read %r, not %r" % (keys[0], items, MENU_ITEMS))
    x, y = menu.queryComponent().getPosition(pyatspi.DESKTOP_COORDS)
    if abs(x - origin[0]) > 2 or abs(y - origin[1]) > 2:
        fail("after %s the menu opens at %d, %d, not at the form's corner %d, %d" % (keys[0], x, y, *origin))
    if keys[0] == "shift+F10":
        key("Escape")
        wait(10, "Escape to close the popup menu", menu_gone)

# The menu the Menu key opened: the About item, by the keyboard.
key("Down", "Down", "Down", "Return")
about = wait(10, "the about box after its menu item", lambda: window("About"))
if about is not None:
    about_names = wait(5, "the about box's ten labels", lambda: len(labels(window("About"))) == 10 and labels(window("About")))
    if about_names and about_names != ABOUT_LINES:
        fail("the about box's labels read %r, not %r" % (about_names, ABOUT_LINES))
    wait(10, "the about box to take the activation", lambda: window("About").getState().contains(pyatspi.STATE_ACTIVE))
    key("Escape")
    wait(10, "Escape to close the about box", lambda: window("About") is None)

    def x_about_gone():
        found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(PID), "--name", "^About$"],
                               capture_output=True, text=True).stdout.split()
        return not found

    wait(10, "the about box's X window to go", x_about_gone)
    if window("Pelvorin") is None:
        fail("the main window went with the about box")

# Tab from the window brings the focus back to the box, its text selected.
wait(10, "the main window to be active again", lambda: window("Pelvorin").getState().contains(pyatspi.STATE_ACTIVE))
key("Tab")
wait(10, "Tab to bring the focus to the box with its text \"0\" selected",
     lambda: selected_whole([n for n in walk(window("Pelvorin")) if n.getRoleName() in ("text", "entry")][0], "0"))

sys.exit(1 if failures else 0)
