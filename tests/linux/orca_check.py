"""What Orca says of the running program, read from its debug log.

Usage: /usr/bin/python3 orca_check.py PID WINDOW LOG
PID is the program's process, WINDOW its main X window, LOG Orca's debug
log (written a line at a time: orca_run.py). Orca and the program run on
the same accessibility bus; the program was started after Orca. The keys
are typed with xdotool; the box is read over AT-SPI too, as a reader reads
it. Prints one line per failure; exit code 0 when all is right.
"""

import re
import subprocess
import sys
import time

import orca_log

import pyatspi

PID = int(sys.argv[1])
WINDOW = sys.argv[2]
LOG = sys.argv[3]
NAME = "Try to free  :"
SELECTED = re.compile(r"^(\d+) selected\.$")

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, flush=True)


def said():
    return orca_log.said(LOG)


def wait(seconds, what, read):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            got = read()
        except Exception:  # the tree changing mid-read
            got = None
        if got:
            return got
        time.sleep(0.1)
    fail("timed out waiting for " + what)
    return None


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def box():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == PID:
            app.clear_cache()
            found = [n for n in walk(app) if n.getRoleName() == "text"]
            return found[0] if len(found) == 1 else None
    return None


def box_text(b):
    text = b.queryText()
    return text.getText(0, text.characterCount)


def announced_after(start, value):
    """The box as announced after utterance START: its name and role, then
    its whole text, VALUE, selected (a figure read short by a digit is
    another amount to the listener). Gives the index after the
    announcement, or None."""
    words = said()
    for i in range(start, len(words) - 1):
        if words[i] == NAME + " text.":
            m = SELECTED.match(words[i + 1])
            if m and m.group(1) == value:
                return i + 2
    return None


def peak_mib():
    with open("/proc/%d/status" % PID) as f:
        return next(int(line.split()[1]) for line in f if line.startswith("VmHWM:")) // 1024


# ---- At start: the window, then the box with its name and the proposal ----

b = wait(20, "the amount box on the accessibility bus", box)
if b is None:
    sys.exit(1)
value = wait(10, "the proposal in the box", lambda: box_text(b) not in ("", "0") and box_text(b))
frame = wait(20, "Orca to say \"Pelvorin frame.\"", lambda: "Pelvorin frame." in said() and said().index("Pelvorin frame."))
if value and frame is not None:
    if wait(10, "Orca to announce the box, %r, with the proposal %r selected" % (NAME, value),
            lambda: announced_after(frame + 1, value)) is None:
        print("Orca said:", said(), flush=True)

# ---- Typing over the proposal replaces it: "100" and Enter free 100 MiB ----

subprocess.run(["xdotool", "type", "--delay", "50", "100"], check=True)
typed = wait(10, "the box to read \"100\" after typing 100 over the proposal", lambda: box_text(b) == "100")
if not typed:
    print("the box reads %r" % box_text(b), flush=True)
    sys.exit(1)  # Enter would release what the box holds instead
before = peak_mib()
subprocess.run(["xdotool", "key", "Return"], check=True)


def freed_100():
    state = b.getState()
    grown = peak_mib() - before
    return (box_text(b) == "100" and state.contains(pyatspi.STATE_ENABLED) and not state.contains(pyatspi.STATE_FOCUSED)
            and 95 <= grown < 120 and grown)


grown = wait(30, "Enter on \"100\" to release 100 MiB (the peak resident size up by 100 MiB, the box enabled "
             "again and reading \"100\", the focus on the window)", freed_100)
if not grown:
    print("the peak resident size grew by %d MiB; the box reads %r" % (peak_mib() - before, box_text(b)), flush=True)

# ---- Tab brings the focus back to the box, its text selected ----

count = len(said())
subprocess.run(["xdotool", "key", "Tab"], check=True)
if wait(10, "Orca to announce the box with \"100\" selected after Tab", lambda: announced_after(count, "100")) is None:
    print("Orca said after Tab:", said()[count:], flush=True)

sys.exit(1 if failures else 0)
