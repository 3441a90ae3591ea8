"""Types a master password into every masked field of the program, focused by a
click, by Tab or as its window opens, beside the real screen reader Orca, and
checks that Orca speaks none of its characters nor their key names. A GTK
password entry first proves that Orca's key echo is heard at all: it says "●"
for each character there.
Usage: test_echo.py PROGRAM"""

import os
import re
import sys
import time

from desktop import Desktop, wait_for

PART = "Zx2!Kq9#"  # typed twice into each masked field, so the master password is PART twice
UTTERANCE = re.compile(r"SPEECH OUTPUT: '(.*)'(?: \{.*\})?$")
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

    def _quiet(self, condition=lambda text: True, what="Orca to fall quiet", timeout=15):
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
    """Focuses a masked field with `focus`, then types PART into it."""
    focus()
    speech.mark()
    program.type(PART)
    utterances = speech.heard(len(PART))
    leaked = spoken_secrets(utterances, PART)
    assert not leaked, "%s: Orca spoke %r of the typed password; all it said: %r" % (where, leaked, utterances)
    print("%s: silent (%r)" % (where, utterances))


def check_control(desktop, speech):
    """A GTK password entry: Orca says a bullet for each character typed."""
    entry = desktop.start(["zenity", "--password"], log="zenity")
    app = bus.application(entry.pid)
    wait_for("the focus in zenity's password entry", lambda: [
        node for node in bus.descendants(app) if bus.role(node) == "password text" and focused(node)])
    speech.mark()
    desktop.xdotool("type", "--delay", "40", "--", PART)
    utterances = speech.heard(len(PART))
    assert utterances.count("●") == len(PART), "Orca's key echo was not heard in a GTK password entry: %r" % utterances
    assert not spoken_secrets(utterances, PART), utterances
    desktop.stop(entry)


def focused(field):
    return bus.states(field).contains(bus.pyatspi.STATE_FOCUSED)


def tab_to(program, field, presses=6):
    """Presses Tab until `field` has the focus."""
    for _ in range(presses):
        program.key("Tab")
        try:
            wait_for("the focus", lambda: focused(field), 0.5)
            return
        except AssertionError:
            continue
    raise AssertionError("Tab never reached %r" % field.name)


def tab_away(program, field):
    program.key("Tab")
    wait_for("the focus to leave %r" % field.name, lambda: not focused(field))


def register(program, speech):
    program.press(program.window("Пользовательское соглашение"), "Принимаю")
    window = program.window("Регистрация")
    user = bus.find(window, "text", name="Имя пользователя")
    master = bus.find(window, "password text", name="Мастер-пароль")
    repeat = bus.find(window, "password text", name="Повтор мастер-пароля")

    check_silent(program, speech, "registration, master password by click", lambda: program.focus_by_click(master))
    check_silent(program, speech, "registration, repeat by Tab from the master password",
                 lambda: tab_to(program, repeat))
    program.type_into(user, "user")
    check_silent(program, speech, "registration, master password by Tab from the user name",
                 lambda: tab_to(program, master))
    check_silent(program, speech, "registration, repeat by click", lambda: program.focus_by_click(repeat))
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
    check_silent(program, speech, "save confirmation, by click as it opens", lambda: program.focus_by_click(field))
    tab_away(program, field)
    check_silent(program, speech, "save confirmation, by Tab round the dialog", lambda: tab_to(program, field))
    program.press(dialog, "Сохранить")
    program.window("Пароль успешно сохранен!")


def unlock(program, speech):
    program.press(program.window("Менеджер паролей"), "Просмотреть сохраненные пароли")
    dialog = program.window("Введите мастер-пароль:")
    field = bus.find(dialog, "password text", name="Мастер-пароль")
    check_silent(program, speech, "unlock, by Tab as it opens", lambda: tab_to(program, field))
    tab_away(program, field)
    check_silent(program, speech, "unlock, by click after the focus left", lambda: program.focus_by_click(field))
    program.press(dialog, "Открыть список")
    program.window("Сохраненные пароли")  # the typed password was right


def main(binary):
    global bus
    with Desktop() as desktop:
        import bus
        from program import Program
        log = desktop.log_path("orca-debug")
        here = os.path.dirname(os.path.abspath(__file__))
        desktop.start([sys.executable, os.path.join(here, "logged_orca.py"), log], log="orca")
        wait_for("Orca to start", lambda: os.path.exists(log) and "Startup complete" in open(log).read(), 30)
        speech = Speech(log)

        check_control(desktop, speech)
        program = Program(desktop, binary)
        register(program, speech)
        save_entry(program, speech)
        unlock(program, speech)
        program.check_sanitizers()
    print("orca echo: passed")


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]))
