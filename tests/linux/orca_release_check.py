"""Orca answers its review keys while the program releases memory.

Usage: /usr/bin/python3 orca_release_check.py PID LOG APPLOG
PID is the real main window on the system's memory (KeepAliveApp "real"),
LOG Orca's debug log (a line at a time: orca_run.py), APPLOG the program's
own log of the release ("T commit start BYTES", "T commit end", "T
release"). Once Orca has announced the amount box, "3000" is typed over
the proposal and Enter starts the release. While it runs, the flat review keys are pressed
one after another, and each must be answered (a "SPEECH OUTPUT" line reading
a line of the window) within DEADLINE seconds of its press, the release
still running as the answer is seen: the program's log has not reached
"release" and its resident size is above what it was before Enter (the
memory not all given back). A press whose deadline the end of the release cuts short
proves nothing either way; at least DURING must be answered during the
release. Afterwards, the program idle, each key is answered too. Prints one line per failure; exit code 0 when all is right.
"""

import re
import subprocess
import sys
import time

import orca_log

PID = int(sys.argv[1])
LOG = sys.argv[2]
APPLOG = sys.argv[3]
NAME = "Try to free  :"
DEADLINE = 0.5  # seconds from a press to Orca's answer
DURING = 3  # presses that must be answered while the release runs
# Current line, next line, previous line: the desktop layout's keypad 8, 9
# and 7 with Num Lock off (xdotool would switch Num Lock on for "KP_8"); in
# this order each has a line to read (the first has no previous one).
KEYS = ["KP_Up", "KP_Page_Up", "KP_Home"]
# A line of the window as flat review reads it: a figure or the box's line.
WINDOW_LINE = re.compile(r"( Mb$|^Try to free  : )")

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, flush=True)


def said():
    return orca_log.said(LOG)


def app_log():
    with open(APPLOG) as f:
        return f.read()


def releasing():
    """The release is under way: begun, the memory not given back yet."""
    log = app_log()
    return "commit start" in log and not re.search(r"^\d+ (release|commit stopped|commit refused)$", log, re.M)


def resident_mib():
    with open("/proc/%d/status" % PID) as f:
        return next(int(line.split()[1]) for line in f if line.startswith("VmRSS:")) // 1024


def wait(seconds, read):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        got = read()
        if got:
            return got
        time.sleep(0.02)
    return None


def window_line_after(count):
    new = [w for w in said()[count:] if WINDOW_LINE.search(w)]
    return new[0] if new else None


def box_announced():
    words = said()
    return NAME + " text." in words and any(re.fullmatch(r"\d+ selected\.", w) for w in words)


if not wait(30, box_announced):
    print("FAIL: Orca did not announce the amount box with the proposal selected; it said", said(), flush=True)
    sys.exit(1)

# The figures written by two ticks (the form opens with "-" in their place;
# the memory is read once as the form is made and once as it is activated).
if not wait(10, lambda: len(re.findall(r"^\d+ status ", app_log(), re.M)) >= 4):
    print("FAIL: the program's ticks did not come (no \"status\" in its log)", flush=True)
    sys.exit(1)
# The focus is in the box, the proposal selected: "3000" replaces it.
subprocess.run(["xdotool", "type", "--delay", "50", "3000"], check=True)
before = resident_mib()
subprocess.run(["xdotool", "key", "Return"], check=True)
if not wait(20, lambda: "commit start" in app_log()):
    print("FAIL: the release did not start (no \"commit start\" in the program's log)", flush=True)
    sys.exit(1)

answered = presses = 0
while releasing():
    key = KEYS[presses % len(KEYS)]
    count = len(said())
    pressed = time.monotonic()
    subprocess.run(["xdotool", "key", key], check=True)
    presses += 1

    def answer():
        """Orca's answer, and as it is seen: is the release still under way?"""
        line = window_line_after(count)
        return line and (line, releasing(), resident_mib())

    got = wait(DEADLINE, answer)
    took = time.monotonic() - pressed
    if got is None:
        if releasing():
            fail("%s pressed during the release: no line of the window read within %.1f s (Orca said %r)" %
                 (key, DEADLINE, said()[count:]))
        break  # otherwise the release ended before the deadline
    line, still, rss = got
    # The memory all given back is the release's end, though the program
    # has yet to log it.
    if not still or rss <= before:
        break  # answered only once the memory was given back
    print("%s answered after %.2f s during the release: %r (resident %d MiB, %d before Enter)" %
          (key, took, line, rss, before), flush=True)
    answered += 1

if wait(60, lambda: re.search(r"^\d+ release$", app_log(), re.M)) is None:
    fail("the release did not end (no \"release\" in the program's log)")
    sys.exit(1)
if not failures and answered < DURING:
    fail("%d of the %d review keys pressed during the release answered before the release ended, not %d "
         "(Orca said %r)" % (answered, presses, DURING, said()[-6:]))

# The same keys answered with the program idle: the keys and the answers
# this check waits for are Orca's. In the same round as before (a key
# pressed twice in a row is Orca's other command, spelling the line).
for key in (KEYS * 2)[presses % len(KEYS):][:len(KEYS)]:
    count = len(said())
    subprocess.run(["xdotool", "key", key], check=True)
    if wait(DEADLINE, lambda: window_line_after(count)) is None:
        fail("%s with the program idle: no line of the window read within %.1f s (Orca said %r)" %
             (key, DEADLINE, said()[count:]))

sys.exit(1 if failures else 0)
