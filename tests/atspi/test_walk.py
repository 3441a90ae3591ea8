"""Walks the program from its first start to one saved entry as a screen reader
sees it on the real accessibility bus: every window's role, name and
window-manager title, its texts in reading order, the names of its fields,
hidden and shown messages with the events that announce them, masked fields
that keep what was typed off the bus, the list's drop-down with its choice as
its text, and the entry window's copy action.
Usage: test_walk.py PROGRAM"""

import os
import subprocess
import sys

from desktop import Desktop, wait_for

USER = "user"
SHORT_MASTER = "Wq7#"  # too short: registration shows a rule's message
MASTER = "Zx2!Kq9#"
SERVICE, LOGIN, PASSWORD = "mail", "alice", "s3cret-Entry"
COPIED = "Скопировано. Буфер обмена будет очищен через 30 секунд."

# The events that can tell a screen reader that a message appeared.
ANNOUNCING = ("object:children-changed:add", "object:text-changed:insert", "object:state-changed:showing",
              "object:property-change:accessible-name", "object:property-change:accessible-description")


def labels(window, roles=("label",)):
    return [node for node in bus.descendants(window) if bus.role(node) in roles]


def check_window(program, expected, shown=(), active=True, timeout=20):
    """The window `expected` shows as a screen reader must find it, with the
    messages `shown` at their place in reading order; an `active` one (just
    opened or used) also with its window manager's title."""
    window = program.window(expected.name, timeout)
    tree = bus.describe(window)
    assert bus.role(window) == expected.role, "window %r has role %r:\n%s" % (expected.name, bus.role(window), tree)
    if active:
        wait_for("the window manager's title %r" % expected.title,
                 lambda: program.active_window_title() == expected.title)

    # A shown message is a notification, which screen readers speak as it shows.
    read = [(bus.role(node), node.name, bus.text_of(node)) for node in labels(window, ("label", "notification"))]
    wanted = [("notification" if text in shown else "label", text, text) for text in reading_order(expected, shown)]
    assert read == wanted, "window %r reads\n%r\ninstead of\n%r\n%s" % (expected.name, read, wanted, tree)

    for role, name in expected.controls:
        bus.find(window, role, name=name)
    for node in bus.descendants(window):
        if bus.role(node) in ("text", "password text", "check box", "combo box"):
            assert (bus.role(node), node.name) in expected.controls, "unnamed or unexpected %s %r:\n%s" % (
                bus.role(node), node.name, tree)

    hidden = set(expected.slots) - set(shown)
    for node in bus.descendants(window):
        for text in (node.name, bus.text_of(node)):
            assert text not in hidden, "the hidden message %r is exposed:\n%s" % (text, tree)
    return window


def reading_order(expected, shown):
    """The window's texts with the shown messages at their place, as listed in FOLLOWED_BY."""
    texts = list(expected.texts)
    for message in shown:
        following = FOLLOWED_BY[message]
        texts.insert(texts.index(following) if following else len(texts), message)
    return texts


# The text that follows each message on its canvas, if any.
FOLLOWED_BY = {
    "Неверный мастер-пароль!": None,
    "Мастер-пароль слишком короткий, добавьте символов!": "Мастер-пароль:",
    "Это поле не может быть пустым!": "Название сервиса:",
    "Укажите логин и пароль!": "Логин:",
}


def check_announced(events, message):
    """An event whose own data is the message's text, or that announces a new
    name or description holding it, arrived when it showed."""
    def carries(kind, source, data):
        if kind.startswith("object:property-change"):
            return message in source[1:]
        return isinstance(data, str) and message in data
    events.wait("carrying %r" % message, carries)


def check_secret_kept(program, events, secret):
    """Nothing on the bus holds what was typed into a masked field."""
    bus.pump(0.5)  # the events of the last keys
    tree = bus.describe(program.app)
    for node in [program.app, *bus.descendants(program.app)]:
        if bus.role(node) == "password text":
            assert not bus.text_of(node), "a masked field hands out its text:\n" + tree
        for value in (node.name, node.description, bus.text_of(node)):
            assert secret not in (value or ""), "%r reached the bus:\n%s" % (secret, tree)
    for kind, source, data in events.seen:
        assert secret not in str(data) and secret not in str(source), "%r reached the bus in %s" % (secret, kind)
        assert not (kind.startswith("object:text-changed") and source[0] == "password text"), \
            "a masked field sent its text in %s %r" % (kind, data)


def clipboard(desktop):
    return subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=desktop.env, capture_output=True,
                          text=True, timeout=10).stdout


def register(program, events):
    check_window(program, windows.DISCLAIMER)
    program.press(program.window(windows.DISCLAIMER.name), "Принимаю")

    window = check_window(program, windows.REGISTRATION)
    master = bus.find(window, "password text", name="Мастер-пароль")
    repeat = bus.find(window, "password text", name="Повтор мастер-пароля")
    program.type_into(bus.find(window, "text", name="Имя пользователя"), USER)
    program.type_into(master, SHORT_MASTER)
    program.type_into(repeat, SHORT_MASTER)
    check_secret_kept(program, events, SHORT_MASTER)
    events.clear()
    program.press(window, "Зарегистрироваться")
    message = "Мастер-пароль слишком короткий, добавьте символов!"
    check_announced(events, message)
    check_window(program, windows.REGISTRATION, shown=[message])

    for field in (master, repeat):
        program.click(field)
        program.key("ctrl+a", "BackSpace")
        program.type(MASTER)
    check_secret_kept(program, events, MASTER)
    program.press(window, "Зарегистрироваться")
    program.press(check_window(program, windows.REGISTERED), "Перейти в менеджер паролей")


def add_entry(program, events):
    program.press(check_window(program, windows.MAIN), "Добавить новый пароль")
    window = check_window(program, windows.ADD_ENTRY)
    events.clear()
    program.press(window, "Сохранить пароль")
    shown = ["Это поле не может быть пустым!", "Укажите логин и пароль!"]
    for message in shown:
        check_announced(events, message)
    check_window(program, windows.ADD_ENTRY, shown=shown)

    for name, value in (("Название сервиса", SERVICE), ("Логин", LOGIN), ("Пароль", PASSWORD)):
        program.type_into(bus.find(window, "text", name=name), value)
    program.press(window, "Сохранить пароль")

    dialog = check_window(program, windows.SAVE_CONFIRMATION)
    check_window(program, windows.ADD_ENTRY, active=False)  # every message hidden again
    events.clear()
    program.press(dialog, "Сохранить")
    check_announced(events, "Неверный мастер-пароль!")
    check_window(program, windows.SAVE_CONFIRMATION, shown=["Неверный мастер-пароль!"])
    program.type_into(bus.find(dialog, "password text", name="Мастер-пароль"), MASTER)
    check_secret_kept(program, events, MASTER)
    program.press(dialog, "Сохранить")
    check_window(program, windows.SAVED_NOTICE)


def view_entry(program, events):
    program.press(program.window(windows.MAIN.name), "Просмотреть сохраненные пароли")
    dialog = check_window(program, windows.UNLOCK)
    program.type_into(bus.find(dialog, "password text", name="Мастер-пароль"), MASTER)
    check_secret_kept(program, events, MASTER)
    program.press(dialog, "Открыть список")

    window = check_window(program, windows.LIST)
    drop_down = bus.find(window, "combo box", name=windows.LIST.controls[0][1])
    assert bus.text_of(drop_down) == "Ничего не выбрано", bus.describe(window)
    # An item is told with its login; the choice, so told, is the drop-down's text; its name stays the instruction.
    told = SERVICE + " — " + LOGIN
    program.choose(drop_down, told)
    wait_for("the choice as the drop-down's text", lambda: bus.text_of(drop_down) == told)
    check_window(program, windows.LIST)
    program.press(window, "Открыть список")

    entry = program.window(SERVICE)
    assert bus.role(entry) == "frame", bus.describe(entry)
    wait_for("the entry window's title", lambda: program.active_window_title() == SERVICE)
    read = [node.name for node in labels(entry)]
    assert read == ["Логин:", LOGIN, "Пароль:", PASSWORD], "the entry window reads %r:\n%s" % (read, bus.describe(entry))
    values = [bus.find(entry, "label", name=value) for value in (LOGIN, PASSWORD)]
    for value in values:  # in this order
        program.tab_to(entry, value, presses=2)

    for value in values:
        events.clear()
        bus.do_action(value, "Копировать")
        wait_for("%r on the clipboard" % value.name, lambda: clipboard(program.desktop) == value.name)
        check_announced(events, COPIED)


def main(binary):
    global bus, windows
    with Desktop() as desktop:
        import bus
        import windows
        from program import walk
        walk(desktop, binary, (register, add_entry, view_entry), bus.Events(*ANNOUNCING))
    print("atspi walk: passed")


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]))
