"""The real screen reader Orca on a test's desktop, with speech off, and what it
would have spoken, read from its log as it grows."""

import os
import re
import sys
import time

from desktop import wait_for

# Orca logs a key's echo as 'text' {voice}, and everything else as 'text'{voice}.
UTTERANCE = re.compile(r"SPEECH OUTPUT: '(.*)' ?(?:\{.*\})?$")
KEY_PRESS = "PROCESS ATSPI_KEY_PRESSED_EVENT"


class Speech:
    """What Orca would have spoken, read from its log as it grows."""

    def __init__(self, path):
        self.path = path
        self.offset = 0

    def _read(self):
        with open(self.path, encoding="utf-8", errors="replace") as log:
            log.seek(self.offset)
            return log.read()

    def _quiet(self, condition=lambda text: True, what="Orca to fall quiet", timeout=30):
        """The log of this stretch once `condition` holds and Orca logged nothing
        new for half a second."""
        def settled():
            text = self._read()
            if not condition(text):
                return None
            time.sleep(0.5)
            return text if self._read() == text else None
        return wait_for(what, settled, timeout)

    def mark(self):
        """Starts a new stretch once Orca is done with what came before."""
        self._quiet()
        with open(self.path, "rb") as log:
            self.offset = log.seek(0, os.SEEK_END)

    def heard(self, keys):
        """The utterances of this stretch, once Orca has taken `keys` presses of
        keys other than Shift."""
        def taken(text):
            return sum(KEY_PRESS in line and "Shift" not in line for line in text.splitlines()) >= keys
        text = self._quiet(taken, "Orca to take %d key presses" % keys)
        return [match.group(1) for match in map(UTTERANCE.search, text.splitlines()) if match]


def start_orca(desktop):
    """Starts Orca on `desktop` (see logged_orca.py) and gives what it will say."""
    log = desktop.log_path("orca-debug")
    here = os.path.dirname(os.path.abspath(__file__))
    desktop.start([sys.executable, os.path.join(here, "logged_orca.py"), log], log="orca")
    wait_for("Orca to start", lambda: os.path.exists(log) and "Startup complete" in open(log).read(), 30)
    return Speech(log)
