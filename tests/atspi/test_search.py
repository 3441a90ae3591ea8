"""The search window as a blind user meets it, with the real screen reader Orca
and the keyboard alone: the list window's Menu key speaks «Найти запись…»,
Enter opens the search with its field named and typed into at once; the count
is spoken once typing pauses, not at every key; Down reaches the matches, each
spoken with its login, and Enter opens the entry that Orca told.
Usage: test_search.py PROGRAM"""

import os
import sys

import test_choice
from desktop import wait_for

FIRST_ITEM = "Найти запись…"
TITLE = "Поиск записи"
FIELD = "Найти"
COUNT = "notification Найдено: 2 из 3"


def open_search(program, speech):
    test_choice.menu_keys_speak(program, speech, FIRST_ITEM)
    speech.mark()
    program.key("Menu", "Return")
    program.window(TITLE)
    wait_for("the search to be active", lambda: program.active_window_title() == TITLE)
    said = speech.heard(2)
    assert any(utterance.startswith(FIELD) for utterance in said), "as the search opened Orca said %r" % said
    print("search opened: %r" % said)


def type_and_choose(program, speech):
    speech.mark()
    program.type("mail")

    def counted():
        said = speech.heard(4)
        return said if any(utterance.startswith(COUNT) for utterance in said) else None
    said = wait_for("Orca to speak the count", counted, 30)
    spoken_counts = [utterance for utterance in said if "Найдено" in utterance]
    assert len(spoken_counts) == 1, "typing four letters, Orca said the count %d times: %r" % (len(spoken_counts), said)
    print("typed: %r" % said)

    for wanted in (test_choice.FIRST_MAIL, test_choice.SECOND_MAIL):
        speech.mark()
        program.key("Down")
        test_choice.check_said(speech.heard(1), [wanted], "Down")

    program.key("Return")
    entry = program.window("mail")
    wait_for("the entry window to be active", lambda: program.active_window_title() == "mail")
    read = [node.name for node in bus.descendants(entry) if bus.role(node) == "label"]
    assert read == ["Логин:", "second", "Пароль:", "three3"], "the second mail should open:\n" + bus.describe(entry)


def main(binary):
    test_choice.walk_with_orca(sys.modules[__name__], binary, (test_choice.register, test_choice.save_entries,
                                                               test_choice.open_list, open_search, type_and_choose))
    print("orca search: passed")


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]))
