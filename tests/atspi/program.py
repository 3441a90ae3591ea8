"""The program under test on a private desktop, in a fresh working directory,
and the user's hands: the pointer and the keyboard of the Xvfb."""

import os
import re
import subprocess

import bus
from desktop import wait_for

# A build with AddressSanitizer: a report fails the test (see check_sanitizers),
# while the leak check at exit never runs, since the program is ended by a signal.
SANITIZER_REPORTS = ("ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer")


class Program:
    def __init__(self, desktop, binary):
        self.desktop = desktop
        directory = os.path.join(desktop.root, "work")
        os.makedirs(directory, exist_ok=True)  # a test may have prepared a store there
        env = dict(desktop.env, QT_QPA_PLATFORM="xcb",
                   ASAN_OPTIONS="abort_on_error=0:halt_on_error=1", UBSAN_OPTIONS="print_stacktrace=1")
        self.process = desktop.start([binary], cwd=directory, env=env, log="program")
        self.app = bus.application(self.process.pid)

    def window(self, name, timeout=20):
        return bus.window(self.app, name, timeout)

    def press(self, window, button_name):
        bus.do_action(bus.find(window, "push button", name=button_name), "Press")

    def click(self, accessible):
        x, y = bus.centre(accessible)
        self.desktop.xdotool("mousemove", x, y, "click", "1")

    def choose(self, drop_down, item):
        """Opens the drop-down with a click and picks one of its items with the keys."""
        items = [node for node in bus.descendants(drop_down) if bus.role(node) == "list item"]
        position = [node.name for node in items].index(item)
        popup = items[position].parent
        self.click(drop_down)
        wait_for("the drop-down's list", lambda: bus.showing(popup))
        self.key("Home", *["Down"] * position, "Return")
        wait_for("%r chosen" % item, lambda: not bus.showing(popup))

    def type(self, text):
        self.desktop.xdotool("type", "--delay", "40", "--", text)

    def key(self, *names):
        self.desktop.xdotool("key", "--delay", "40", *names)

    def focus_by_click(self, field):
        self.click(field)
        wait_for("the focus in %r" % field.name, lambda: bus.focused(field))

    def tab(self, window):
        """Presses Tab and waits for the focus to move in `window`; gives the newly focused object."""
        before = bus.focus_in(window)
        self.key("Tab")

        def moved():
            now = bus.focus_in(window)
            return now if now is not None and now != before else None
        return wait_for("Tab to move the focus", moved)

    def tab_to(self, window, target, presses=6):
        for _ in range(presses):
            if self.tab(window) == target:
                return
        raise AssertionError("Tab never reached %r in:\n%s" % (target.name, bus.describe(window)))

    def type_into(self, field, text):
        self.focus_by_click(field)
        self.type(text)

    def window_id(self, title=None):
        """The X window of the program with this window-manager title, or the active one."""
        if title is None:
            command = ["xdotool", "getactivewindow"]
        else:
            command = ["xdotool", "search", "--all", "--pid", str(self.process.pid), "--name", "^%s$" % re.escape(title)]

        def found():
            result = subprocess.run(command, env=self.desktop.env, capture_output=True, text=True, timeout=10)
            return result.stdout.split()
        return wait_for("the X window %r" % title, found)[0]

    def active_window_title(self):
        """The window manager's title of the window that has the focus, or None
        while no window has it (between one window closing and the next taking it)."""
        result = subprocess.run(["xdotool", "getactivewindow", "getwindowname"], env=self.desktop.env,
                                capture_output=True, text=True, timeout=10)
        return result.stdout.rstrip("\n") if result.returncode == 0 else None

    def check_sanitizers(self):
        with open(self.desktop.log_path("program"), errors="replace") as log:
            output = log.read()
        for report in SANITIZER_REPORTS:
            if report in output:
                raise AssertionError("the program reported a fault:\n" + output)
        if self.process.poll() is not None:
            raise AssertionError("the program ended with status %d:\n%s" % (self.process.returncode, output))


def walk(desktop, binary, steps, *context):
    """Starts the program on `desktop` and takes it through `steps`, each called
    with the program and `context`; then checks that no sanitizer spoke up."""
    program = Program(desktop, binary)
    for step in steps:
        step(program, *context)
    program.check_sanitizers()
