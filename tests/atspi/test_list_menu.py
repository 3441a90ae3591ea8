"""The list window's context menu as a blind user meets it, with the real screen
reader Orca and the keyboard alone: the Menu key and Shift+F10 each open it and
Orca speaks its first item at once; then «Проверить пароли…» opens the report,
whose summary Orca announces, and a row of the report's table is read with
its service, login and finding, never its password.
Usage: test_list_menu.py PROGRAM"""

import os
import sys

import test_choice
from desktop import wait_for

FIRST_ITEM = "Найти запись…"
REPORT_ITEM = "Проверить пароли…"
REPORT = "Проверка паролей"
# Every entry test_choice saves has a weak password: each is a finding.
SUMMARY = "notification Записей: 3, с находками: 3"
TABLE = "Находки проверки паролей"


def menu_keys(program, speech):
    test_choice.menu_keys_speak(program, speech, FIRST_ITEM)


def report_read_aloud(program, speech):
    speech.mark()
    program.key("Menu", "Down", "Return")
    window = program.window(REPORT)
    test_choice.check_said(speech.heard(3), [SUMMARY], REPORT_ITEM)
    wait_for("the report to be active", lambda: program.active_window_title() == REPORT)
    speech.mark()
    program.tab_to(window, bus.find(window, "tree", name=TABLE))
    program.key("Down")
    said = " ".join(speech.heard(1))
    for words in ("bank", "bob", "Слабый пароль"):  # Down goes from the first row to the second
        assert words in said, "on the report's second row Orca said %r, without %r" % (said, words)
    for entry in test_choice.ENTRIES:
        assert entry[2] not in said, "Orca said a password: %r" % said
    print("report: %r" % said)


def main(binary):
    test_choice.walk_with_orca(sys.modules[__name__], binary, (test_choice.register, test_choice.save_entries,
                                                               test_choice.open_list, menu_keys, report_read_aloud))
    print("orca list menu: passed")


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]))
