"""Orca, with speech off, logging every utterance it would speak to one file,
line by line, so that a test can read it while Orca runs.
Usage: logged_orca.py LOG_FILE

Orca's own launcher ends (or refuses to run beside) every other Orca of the same
user, on whatever display; this one starts Orca for its own desktop only."""

import sys

from orca import debug

debug.debugLevel = debug.LEVEL_INFO
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(sys.argv[1], "w", buffering=1, encoding="utf-8")

from orca import orca  # noqa: E402  (after the log is set, as Orca's launcher does)

manager = orca.getSettingsManager()
manager.activate(None, {"enableSpeech": False, "enableBraille": False})
sys.exit(orca.main())
