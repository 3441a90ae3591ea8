"""The bin window as a blind user meets it, with the real screen reader Orca and
the keyboard alone, over a store from which the companion removed two entries:
the list window's Menu key chooses «Удаленные записи…», Orca speaks the window,
and Down in its table reads the next row with its service, login, when and what
became of it, as the companion's «removed» lists it, never its password.
Usage: test_bin.py PROGRAM COMPANION"""

import functools
import os
import subprocess
import sys

import test_choice
from desktop import wait_for

BIN_ITEM = "Удаленные записи…"
BIN = "Удаленные записи"
MASTER = test_choice.MASTER


def companion(desktop, binary, command, *lines):
    """Runs the companion `binary` in the program's directory with `lines` on its
    standard input; gives what it printed."""
    directory = os.path.join(desktop.root, "work")
    os.makedirs(directory, exist_ok=True)
    result = subprocess.run([binary, *command, "--password-stdin"], cwd=directory, env=desktop.env,
                            input="".join(line + "\n" for line in lines), capture_output=True, text=True, timeout=60)
    assert result.returncode == 0, "%s: %s" % (command, result.stderr)
    return result.stdout


def removed_two(desktop, binary):
    """A store of test_choice's entries from which «bank» and the first «mail» were
    removed; the bin's lines as the companion lists them, newest first."""
    companion(desktop, binary, ["init", "--accept-agreement"], MASTER, MASTER)
    for service, login, password in test_choice.ENTRIES:
        companion(desktop, binary, ["add", service, login], MASTER, password)
    companion(desktop, binary, ["remove", "bank"], MASTER)
    companion(desktop, binary, ["remove", "--number", "1"], MASTER)
    lines = [line.split("\t") for line in companion(desktop, binary, ["removed"], MASTER).splitlines()]
    assert [line[2:] for line in lines] == [["mail", "first", "удалена"], ["bank", "bob", "удалена"]], lines
    return lines


def open_bin(program, speech):
    speech.mark()
    program.key("Menu", "Down", "Down", "Return")
    program.window(BIN)
    wait_for("the bin to be active", lambda: program.active_window_title() == BIN)
    test_choice.check_said(speech.heard(4), [BIN + " frame"], BIN_ITEM)


def row_read_aloud(program, speech, lines):
    window = program.window(BIN)
    program.tab_to(window, bus.find(window, "tree", name=BIN))  # the first row becomes current
    speech.mark()
    program.key("Down")
    said = " ".join(speech.heard(1))
    for words in lines[1][1:]:
        assert words in said, "on the bin's second row Orca said %r, without %r" % (said, words)
    for entry in test_choice.ENTRIES:
        assert entry[2] not in said, "Orca said a password: %r" % said
    print("bin row: %r" % said)


def main(binary, companion_binary):
    test_choice.walk_with_orca(sys.modules[__name__], binary, lambda desktop: (
        test_choice.open_list, open_bin,
        functools.partial(row_read_aloud, lines=removed_two(desktop, companion_binary))))
    print("orca bin: passed")


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]))
