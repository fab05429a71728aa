"""What Orca says, read from its debug log (a line at a time: orca_run.py)."""

import re

UTTERANCE = re.compile(r"SPEECH OUTPUT: '(.*?)' ?[\[{]")


def said(log):
    """Everything Orca has said so far, an utterance an item."""
    with open(log, errors="replace") as f:
        return [m.group(1) for m in map(UTTERANCE.search, f) if m]
