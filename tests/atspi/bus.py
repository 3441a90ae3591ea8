"""What a screen reader sees of a program on the accessibility bus, through
pyatspi. Import it only once the desktop has set the session bus address."""

import time

import pyatspi
from gi.repository import GLib

from desktop import Timeout, wait_for

# No call to an application may hang a test.
pyatspi.setTimeout(5000, 15000)


def pump(seconds=0.0):
    """Lets pyatspi deliver the events that have arrived, for `seconds`."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while True:
        while context.iteration(False):
            pass
        if time.monotonic() >= deadline:
            return
        time.sleep(0.02)


def application(pid, timeout=20):
    def find():
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except GLib.Error:
                continue
        return None
    return wait_for("process %d on the accessibility bus" % pid, find, timeout)


def role(accessible):
    return accessible.getRoleName()


def states(accessible):
    return accessible.getState()


def showing(accessible):
    return states(accessible).contains(pyatspi.STATE_SHOWING)


def focused(accessible):
    return states(accessible).contains(pyatspi.STATE_FOCUSED)


def focus_in(window):
    return next((node for node in descendants(window) if focused(node)), None)


def descendants(accessible):
    """Every object below `accessible`, depth first, in the tree's order."""
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is None:
            continue
        yield child
        yield from descendants(child)


def text_of(accessible):
    try:
        text = accessible.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, -1)


def describe(accessible):
    """One line per object, for failure messages."""
    lines = []

    def walk(node, depth):
        text = text_of(node)
        lines.append("%s%s name=%r description=%r%s%s" % (
            "  " * depth, role(node), node.name, node.description,
            "" if text is None else " text=%r" % text, "" if showing(node) else " (not showing)"))
        for index in range(node.childCount):
            child = node.getChildAtIndex(index)
            if child is not None:
                walk(child, depth + 1)
    walk(accessible, 0)
    return "\n".join(lines)


def windows(app):
    return [app.getChildAtIndex(index) for index in range(app.childCount)]


def window(app, name, timeout=20):
    """The window of `app` whose accessible name is `name`, once it shows."""
    def find():
        for candidate in windows(app):
            if candidate is not None and candidate.name == name and showing(candidate):
                return candidate
        return None
    try:
        return wait_for("window %r" % name, find, timeout)
    except Timeout:
        raise Timeout("no window %r; the application shows:\n%s" % (name, describe(app))) from None


def find(root, what, **wanted):
    """The one descendant with the given role and attributes (name, text, ...)."""
    def matches(node):
        return all(getattr(node, key) == value if key != "text" else text_of(node) == value
                   for key, value in wanted.items()) and (what is None or role(node) == what)
    found = [node for node in descendants(root) if matches(node)]
    if len(found) != 1:
        raise AssertionError("%d objects with role %r and %r, in:\n%s" % (len(found), what, wanted, describe(root)))
    return found[0]


def action_names(accessible):
    try:
        action = accessible.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(index) for index in range(action.nActions)]


def do_action(accessible, name):
    names = action_names(accessible)
    if name not in names:
        raise AssertionError("%s %r offers no action %r, only %r" % (role(accessible), accessible.name, name, names))
    accessible.queryAction().doAction(names.index(name))


def centre(accessible):
    box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x + box.width // 2, box.y + box.height // 2


class Events:
    """Records the events of the given types from the moment it is made."""

    def __init__(self, *types):
        self.types = types
        self.seen = []
        pyatspi.Registry.registerEventListener(self._record, *types)

    def _record(self, event):
        try:
            source = (role(event.source), event.source.name, event.source.description)
        except Exception:  # the source may be gone already
            source = (None, None, None)
        self.seen.append((event.type, source, event.any_data))

    def clear(self):
        pump()
        self.seen = []

    def wait(self, what, predicate, timeout=5):
        def arrived():
            pump()
            return [event for event in self.seen if predicate(*event)]
        try:
            return wait_for(what, arrived, timeout)
        except Timeout:
            raise Timeout("no event %s among:\n%s" % (what, "\n".join(map(repr, self.seen)))) from None

    def close(self):
        pyatspi.Registry.deregisterEventListener(self._record, *self.types)
