"""Types a master password into every masked field of the program, focused by a
click, by Tab or by a click from another window, beside the real screen reader Orca, and
checks that Orca speaks none of its characters nor their key names. A GTK
password entry first proves that Orca's key echo is heard at all: it says "●"
for each character there.
Usage: test_echo.py PROGRAM"""

import os
import sys

from desktop import Desktop, wait_for
from speech import start_orca

MASTER = "Zx2!Kq9#"


def spoken_secrets(utterances, secret):
    """The utterances that give away a character of `secret`: the character
    itself, its key name as Orca says it, or two characters in a row."""
    from orca import chnames, keynames
    names = set()
    for character in secret:
        names |= {character, character.lower(), character.upper(), chnames.getCharacterName(character),
                  keynames.getKeyName(character)}
    pieces = {secret[index:index + 2] for index in range(len(secret) - 1)}
    return [said for said in utterances
            if said.strip() in names or any(piece in said for piece in pieces)]


def check_silent(program, speech, where, focus):
    """Focuses a masked field with `focus`, empties it, then types MASTER into it."""
    focus()
    program.key("ctrl+a", "BackSpace")
    speech.mark()
    program.type(MASTER)
    utterances = speech.heard(len(MASTER))
    leaked = spoken_secrets(utterances, MASTER)
    assert not leaked, "%s: Orca spoke %r of the typed password; all it said: %r" % (where, leaked, utterances)
    print("%s: silent (%r)" % (where, utterances))


def check_control(desktop, speech):
    """A GTK password entry: Orca says a bullet for each character typed."""
    entry = desktop.start(["zenity", "--password"], log="zenity")
    app = bus.application(entry.pid)
    wait_for("the focus in zenity's password entry", lambda: [
        node for node in bus.descendants(app) if bus.role(node) == "password text" and bus.focused(node)])
    speech.mark()
    desktop.xdotool("type", "--delay", "40", "--", MASTER)
    utterances = speech.heard(len(MASTER))
    assert utterances.count("●") == len(MASTER), "Orca's key echo was not heard in a GTK password entry: %r" % utterances
    assert not spoken_secrets(utterances, MASTER), utterances
    desktop.stop(entry)


def click_from(program, field, window, other):
    """Puts the field's window and another one side by side, activates the other
    one, then clicks `field`: the click activates its window as it focuses it."""
    program.desktop.xdotool("windowmove", "--sync", window, 0, 0)
    program.desktop.xdotool("windowmove", "--sync", other, 700, 0)
    program.desktop.xdotool("windowactivate", "--sync", other)
    wait_for("the other window to be active", lambda: program.window_id() == other)
    program.focus_by_click(field)


def register(program, speech):
    program.press(program.window("Пользовательское соглашение"), "Принимаю")
    window = program.window("Регистрация")
    registration = program.window_id("Регистрация")
    user = bus.find(window, "text", name="Имя пользователя")
    master = bus.find(window, "password text", name="Мастер-пароль")
    repeat = bus.find(window, "password text", name="Повтор мастер-пароля")

    check_silent(program, speech, "registration, master password by click", lambda: program.focus_by_click(master))
    check_silent(program, speech, "registration, repeat by Tab from the master password",
                 lambda: program.tab_to(window, repeat))
    program.type_into(user, "user")
    check_silent(program, speech, "registration, master password by Tab from the user name",
                 lambda: program.tab_to(window, master))
    program.press(window, "Разрешенные символы")
    program.window("Допустимые символы:")
    symbols = wait_for("the new window to be active", lambda: program.window_id() != registration and program.window_id())
    check_silent(program, speech, "registration, repeat by click from another window",
                 lambda: click_from(program, repeat, registration, symbols))
    program.press(window, "Зарегистрироваться")
    program.press(program.window("Мастер-пароль успешно сохранен!"), "Перейти в менеджер паролей")


def save_entry(program, speech):
    program.press(program.window("Менеджер паролей"), "Добавить новый пароль")
    window = program.window("Сохранение нового пароля")
    for name, value in (("Название сервиса", "mail"), ("Логин", "alice"), ("Пароль", "entry")):
        program.type_into(bus.find(window, "text", name=name), value)
    program.press(window, "Сохранить пароль")

    # A new dialog has the focus, but none of its widgets has.
    dialog = program.window("Введите мастер-пароль:")
    field = bus.find(dialog, "password text", name="Мастер-пароль")
    dialog_id = wait_for("the dialog to be active", lambda: program.active_window_title() == "" and program.window_id())
    check_silent(program, speech, "save confirmation, by click as it opens", lambda: program.focus_by_click(field))
    program.tab(dialog)
    check_silent(program, speech, "save confirmation, by Tab round the dialog", lambda: program.tab_to(dialog, field))
    check_silent(program, speech, "save confirmation, by click from another window",
                 lambda: click_from(program, field, dialog_id, program.window_id("Сохранение нового пароля")))
    program.press(dialog, "Сохранить")
    program.window("Пароль успешно сохранен!")


def unlock(program, speech):
    program.press(program.window("Менеджер паролей"), "Просмотреть сохраненные пароли")
    dialog = program.window("Введите мастер-пароль:")
    field = bus.find(dialog, "password text", name="Мастер-пароль")
    dialog_id = wait_for("the dialog to be active", lambda: program.active_window_title() == "" and program.window_id())
    check_silent(program, speech, "unlock, by Tab as it opens", lambda: program.tab_to(dialog, field))
    check_silent(program, speech, "unlock, by click from another window",
                 lambda: click_from(program, field, dialog_id, program.window_id("Менеджер паролей")))
    program.press(dialog, "Открыть список")
    program.window("Сохраненные пароли")  # the typed password was right


def main(binary):
    global bus
    with Desktop() as desktop:
        import bus
        from program import walk
        speech = start_orca(desktop)

        check_control(desktop, speech)
        walk(desktop, binary, (register, save_entry, unlock), speech)
    print("orca echo: passed")


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]))
