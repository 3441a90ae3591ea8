"""Chooses a service in the list window as a blind user does, with the real
screen reader Orca and the keyboard alone, in a store that holds two entries of
one name: Tab onto the drop-down, then Down, Down, Up, a first letter, Home and
End, each followed by what Orca said, the login with the service; away with Tab
and back with Shift+Tab; then the entry whose login Orca told is the one that opens.
Usage: test_choice.py PROGRAM"""

import os
import sys

from desktop import Desktop, wait_for
from speech import start_orca

MASTER = "Zx2!Kq9#"
ENTRIES = (("mail", "first", "one1"), ("bank", "bob", "two2"), ("mail", "second", "three3"))

INSTRUCTION = 'Выберите нужный сервис из списка, а затем нажмите кнопку "Открыть список"'
NOTHING = "Ничего не выбрано"
FIRST_MAIL = "mail — first"
SECOND_MAIL = "mail — second"
BANK = "bank — bob"

# Each key pressed on the drop-down and what Orca must say of it, in order.
CHOICES = (
    ("Down", [FIRST_MAIL]),
    ("Down", [BANK]),
    ("Up", [FIRST_MAIL]),
    ("m", [SECOND_MAIL]),  # the next service whose name starts so
    ("Home", [FIRST_MAIL]),
    ("End", [SECOND_MAIL]),
)


def check_said(utterances, wanted, after):
    """Orca said each phrase of `wanted`, in order, each an utterance of its own or
    the start of one (the role it names follows)."""
    said = [utterance.strip().rstrip(".") for utterance in utterances]
    position = 0
    for phrase in wanted:
        found = next((index for index in range(position, len(said))
                      if said[index] == phrase or said[index].startswith(phrase + " ")), None)
        assert found is not None, "after %s Orca said %r, not %r" % (after, utterances, wanted)
        position = found + 1
    print("%s: %r" % (after, utterances))


def type_into(program, speech, field, text):
    """Types into a field, and waits until Orca has passed every key on: a key it
    still holds would reach whatever has the focus next."""
    speech.mark()
    program.type_into(field, text)
    speech.heard(len(text))


def register(program, speech):
    program.press(program.window("Пользовательское соглашение"), "Принимаю")
    window = program.window("Регистрация")
    type_into(program, speech, bus.find(window, "text", name="Имя пользователя"), "user")
    for name in ("Мастер-пароль", "Повтор мастер-пароля"):
        type_into(program, speech, bus.find(window, "password text", name=name), MASTER)
    program.press(window, "Зарегистрироваться")
    program.press(program.window("Мастер-пароль успешно сохранен!"), "Перейти в менеджер паролей")


def save_entries(program, speech):
    for entry in ENTRIES:
        program.press(program.window("Менеджер паролей"), "Добавить новый пароль")
        window = program.window("Сохранение нового пароля")
        for name, value in zip(("Название сервиса", "Логин", "Пароль"), entry):
            type_into(program, speech, bus.find(window, "text", name=name), value)
        program.press(window, "Сохранить пароль")
        dialog = program.window("Введите мастер-пароль:")
        type_into(program, speech, bus.find(dialog, "password text", name="Мастер-пароль"), MASTER)
        program.press(dialog, "Сохранить")
        wait_for("the entry window to close", lambda: not [
            other for other in bus.windows(program.app) if other and other.name == window.name and bus.showing(other)])


def choose(program, speech):
    window = open_list(program, speech)
    drop_down = bus.find(window, "combo box", name=INSTRUCTION)

    speech.mark()
    assert program.tab(window) == drop_down, bus.describe(window)
    check_said(speech.heard(1), [INSTRUCTION, NOTHING], "Tab")
    for key, wanted in CHOICES:
        speech.mark()
        program.key(key)
        check_said(speech.heard(1), wanted, key)

    speech.mark()
    button = program.tab(window)
    check_said(speech.heard(1), ["Открыть список"], "Tab away")
    speech.mark()
    program.key("shift+Tab")
    wait_for("the focus back on the drop-down", lambda: bus.focused(drop_down))
    check_said(speech.heard(1), [INSTRUCTION, SECOND_MAIL], "Shift+Tab back")
    assert drop_down.name == INSTRUCTION, bus.describe(window)

    assert program.tab(window) == button
    program.key("space")
    entry = program.window("mail")
    wait_for("the entry window to be active", lambda: program.active_window_title() == "mail")
    read = [node.name for node in bus.descendants(entry) if bus.role(node) == "label"]
    assert read == ["Логин:", "second", "Пароль:", "three3"], "the second mail should open:\n" + bus.describe(entry)


def open_list(program, speech):
    """Unlocks the list window from the main window by the keyboard's typing; the list window, active."""
    program.press(program.window("Менеджер паролей"), "Просмотреть сохраненные пароли")
    dialog = program.window("Введите мастер-пароль:")
    type_into(program, speech, bus.find(dialog, "password text", name="Мастер-пароль"), MASTER)
    program.press(dialog, "Открыть список")
    window = program.window("Сохраненные пароли")
    wait_for("the list window to be active", lambda: program.active_window_title() == "Сохраненные пароли")
    return window


def menu_keys_speak(program, speech, first_item):
    """The Menu key and Shift+F10 each open the active window's menu, and Orca says its first item."""
    for keys in (("Menu",), ("shift+F10",)):
        speech.mark()
        program.key(*keys)
        check_said(speech.heard(1), [first_item], keys[0])
        program.key("Escape")


def walk_with_orca(test, binary, steps):
    """Walks the program through `steps` on a private desktop with the real Orca
    listening. `steps` may be a function of the desktop that gives them: it runs
    before Orca starts, to prepare files. The session's bus module is given to
    this module and to `test`, the calling test's module, once the desktop is up."""
    global bus
    with Desktop() as desktop:
        import bus as session_bus
        from program import walk
        bus = test.bus = session_bus
        if callable(steps):
            steps = steps(desktop)
        walk(desktop, binary, steps, start_orca(desktop))


def main(binary):
    walk_with_orca(sys.modules[__name__], binary, (register, save_entries, choose))
    print("orca choice: passed")


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]))
