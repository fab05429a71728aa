#!/usr/bin/python3
# A screen reader's ear for keys: a keystroke listener on the AT-SPI
# registry, registered as Orca registers its own (every modifier state,
# presses and releases, synchronous and preemptive, so the registry waits
# for its answer before the key goes on), and an event listener beside it,
# as every screen reader has (Qt's bridge hands keys to the registry only
# while some client listens for events). It consumes nothing. Each press it
# hears is a line of LOG: the wall-clock time in seconds, "press", the key's
# string and its hardware code. "ready" once it listens.
# Usage: keystroke_listener.py LOG
import sys
import time

import pyatspi

log = open(sys.argv[1], "a", buffering=1)


def heard(event):
    if event.type == pyatspi.KEY_PRESSED_EVENT:
        log.write("%.3f press %s %d\n" % (time.time(), event.event_string, event.hw_code))
    return False


def focused(event):
    pass


pyatspi.Registry.registerEventListener(focused, "object:state-changed:focused")
pyatspi.Registry.registerKeystrokeListener(
    heard,
    mask=list(range(256)),  # every modifier state, as Orca's
    kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT),
    synchronous=True,
    preemptive=True,
)
log.write("ready\n")
pyatspi.Registry.start()
