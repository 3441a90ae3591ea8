"""The entry window's context menu as a blind user meets it, with the real
screen reader Orca and the keyboard alone: the Menu key and Shift+F10 each open
it, and Orca speaks its first item at once; then the entry is removed from the
menu and brought back from the notice, each notice heard, and the store is
byte for byte what it was.
Usage: test_entry_menu.py PROGRAM"""

import os
import sys

import test_choice
from desktop import wait_for

FIRST_ITEM = "Копировать логин"
# Orca names the role of a notice before its text; a final full stop is not compared.
QUESTION = "notification Удалить запись «bank», логин «bob»?"
REMOVED = "notification Запись «bank» удалена"
RESTORED = "notification Запись «bank» возвращена"


def open_entry(program, speech):
    window = test_choice.open_list(program, speech)
    program.choose(bus.find(window, "combo box", name=test_choice.INSTRUCTION), "bank — bob")
    program.press(window, "Открыть список")
    program.window("bank")
    wait_for("the entry window to be active", lambda: program.active_window_title() == "bank")


def menu_keys(program, speech):
    test_choice.menu_keys_speak(program, speech, FIRST_ITEM)


def store(program):
    with open(os.path.join(program.desktop.root, "work", "Passwords"), "rb") as file:
        return file.read()


def press_by_keyboard(program, speech, window, name):
    """Tabs to the button and presses it with Space."""
    program.tab_to(window, bus.find(window, "push button", name=name))
    speech.mark()
    program.key("space")


def remove_and_restore(program, speech):
    before = store(program)
    speech.mark()
    program.key("Menu", "Down", "Down", "Down", "Return")
    window = program.window("Удаление записи")
    test_choice.check_said(speech.heard(5), [QUESTION], "Удалить запись…")
    field = bus.find(window, "password text", name="Мастер-пароль")
    program.tab_to(window, field)
    speech.mark()
    program.type(test_choice.MASTER)
    speech.heard(len(test_choice.MASTER))
    press_by_keyboard(program, speech, window, "Удалить")
    notice = program.window("Запись удалена")
    test_choice.check_said(speech.heard(1), [REMOVED], "Удалить")
    assert store(program) != before, "the entry should be gone"
    press_by_keyboard(program, speech, notice, "Вернуть запись")
    program.window("Запись возвращена")
    test_choice.check_said(speech.heard(1), [RESTORED], "Вернуть запись")
    assert store(program) == before, "the store should be as it was"


def main(binary):
    test_choice.walk_with_orca(sys.modules[__name__], binary, (test_choice.register, test_choice.save_entries,
                                                               open_entry, menu_keys, remove_and_restore))
    print("orca entry menu: passed")


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]))
