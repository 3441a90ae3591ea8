"""A private desktop for accessibility tests: an Xvfb on a free display, a
private D-Bus session bus with accessibility switched on, openbox, and any
program or screen reader started on them. Leaving the `with` block ends every
process it started, including those the buses started on their own."""

import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PR_SET_CHILD_SUBREAPER = 36


class Timeout(AssertionError):
    pass


def wait_for(what, condition, timeout=10.0, step=0.05):
    """Polls condition() until it gives a true value, which it returns."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Timeout("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(step)


class Desktop:
    def __init__(self):
        self.processes = []
        self.root = tempfile.mkdtemp(prefix="atspi-desktop-")
        self.env = {}

    def __enter__(self):
        # Daemons the buses start on their own become our children, so that they
        # are ended with the rest, by their process id.
        ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
        # A test stopped from outside (CTest's timeout) still ends what it started.
        signal.signal(signal.SIGTERM, self._stopped)
        signal.signal(signal.SIGHUP, self._stopped)
        try:
            self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    @staticmethod
    def _stopped(number, frame):
        raise SystemExit("stopped by signal %d" % number)

    def _start(self):
        home = os.path.join(self.root, "home")
        runtime = os.path.join(self.root, "runtime")
        for directory in (home, runtime):
            os.makedirs(directory, mode=0o700)
        env = {key: value for key, value in os.environ.items()
               if not key.startswith(("DBUS_", "AT_SPI", "XDG_", "WAYLAND", "QT_", "GTK_"))}
        env.update(HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local/share"), XDG_CACHE_HOME=os.path.join(home, ".cache"),
                   LANG="C.UTF-8", NO_AT_BRIDGE="0")
        env.pop("DISPLAY", None)

        readable, writable = os.pipe()
        self.start(["Xvfb", "-displayfd", str(writable), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                   env=env, pass_fds=[writable], log="xvfb")
        os.close(writable)
        display = self._read_line(readable, "Xvfb's display number")
        os.close(readable)
        env["DISPLAY"] = ":" + display

        bus = self.start(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=env,
                         stdout=subprocess.PIPE, log="dbus")
        env["DBUS_SESSION_BUS_ADDRESS"] = self._read_line(bus.stdout.fileno(), "the session bus address")
        self.env = env
        # What a desktop does to switch its screen reader on; the bus launcher starts on demand.
        self.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                  "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                  "variant:boolean:true"])

        ready = os.path.join(self.root, "openbox-ready")
        self.start(["openbox", "--startup", "touch " + ready], log="openbox")
        wait_for("openbox", lambda: os.path.exists(ready))
        # pyatspi reads the bus address when it is first imported.
        os.environ.update(env)
        for key in list(os.environ):
            if key not in env:
                del os.environ[key]

    @staticmethod
    def _read_line(fd, what):
        line = b""
        deadline = time.monotonic() + 10
        os.set_blocking(fd, False)
        while not line.endswith(b"\n"):
            if time.monotonic() > deadline:
                raise Timeout("timed out waiting for " + what)
            try:
                chunk = os.read(fd, 1)
            except BlockingIOError:
                time.sleep(0.02)
                continue
            if not chunk:
                raise AssertionError("no " + what)
            line += chunk
        return line.decode().strip()

    def log_path(self, name):
        return os.path.join(self.root, name + ".log")

    def start(self, argv, env=None, log=None, **options):
        """Starts a process on this desktop; it is ended on leaving."""
        if log is not None:
            options.setdefault("stdout", open(self.log_path(log), "ab"))
            options.setdefault("stderr", subprocess.STDOUT)
        process = subprocess.Popen(argv, env=env if env is not None else self.env, **options)
        self.processes.append(process)
        return process

    def run(self, argv, timeout=10, **options):
        return subprocess.run(argv, env=self.env, timeout=timeout, check=True, stdout=subprocess.DEVNULL, **options)

    def xdotool(self, *arguments):
        self.run(["xdotool", *[str(argument) for argument in arguments]])

    def stop(self, process, timeout=5):
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(timeout)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait(timeout)

    def __exit__(self, kind, value, trace):
        for process in reversed(self.processes):
            self.stop(process)
        self._end_adopted()
        if kind is not None:
            self._print_logs()
        shutil.rmtree(self.root, ignore_errors=True)

    def _print_logs(self, lines=40):
        """The end of every process's output, to tell why a test failed."""
        for name in sorted(os.listdir(self.root)):
            if name.endswith(".log"):
                with open(os.path.join(self.root, name), errors="replace") as log:
                    tail = log.readlines()[-lines:]
                print("---- end of %s\n%s" % (name, "".join(tail)), file=sys.stderr)

    def _end_adopted(self):
        """Ends the daemons that the buses started, which were handed to us."""
        deadline = time.monotonic() + 5
        while True:
            children = self._children()
            if not children:
                return
            for pid in children:
                try:
                    os.kill(pid, signal.SIGKILL if time.monotonic() > deadline else signal.SIGTERM)
                except ProcessLookupError:
                    pass
            time.sleep(0.1)
            while True:
                try:
                    if os.waitpid(-1, os.WNOHANG)[0] == 0:
                        break
                except ChildProcessError:
                    break

    @staticmethod
    def _children():
        me = os.getpid()
        children = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open("/proc/%s/stat" % entry) as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[1]) == me and fields[0] != "Z":
                children.append(int(entry))
        return children
