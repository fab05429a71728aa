"""Runs Orca, the screen reader, for a check: silent, its log followed live.

Usage: /usr/bin/python3 orca_run.py PREFS_DIR LOG
PREFS_DIR is made Orca's settings folder (settings written afresh: speech
through silent_speech.py, no braille, no sound); LOG receives Orca's debug
log, a line at a time, so that a check reads what Orca says as it says it
(its "SPEECH OUTPUT" lines). Orca's own command opens the log block-buffered,
refuses to start beside another Orca of the same user and, with --replace,
kills it: this starts Orca's main loop itself, under another process name,
so a check neither waits for nor disturbs another Orca on the machine.
Ends with Orca (SIGTERM: Orca shuts down and exits).
"""

import json
import os
import sys

prefs, log = sys.argv[1], sys.argv[2]
os.makedirs(prefs, exist_ok=True)
settings = {
    "general": {
        "speechServerFactory": "silent_speech",
        "speechServerInfo": None,
        "enableSpeech": True,
        "enableBraille": False,
        "enableBrailleMonitor": False,
        "enableSound": False,
        "enableMouseReview": False,
        "firstStart": False,
        "keyboardLayout": 1,  # desktop: the keypad's review keys
    },
    "profiles": {"default": {"profile": ["Default", "default"]}},
    "pronunciations": {},
    "keybindings": {},
}
with open(os.path.join(prefs, "user-settings.conf"), "w") as f:
    json.dump(settings, f)
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from orca import debug  # noqa: E402

debug.debugLevel = debug.LEVEL_ALL
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(log, "w", buffering=1)

from orca import orca  # noqa: E402

manager = orca.getSettingsManager()
manager.activate(prefs, {})
sys.exit(orca.main())
