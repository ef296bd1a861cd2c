"""What the accessibility tests share: a virtual X server, the desktop's accessibility bus and its
registry on the private D-Bus session the test runs in, the installed program started with
accessibility on, and the program's objects looked for over the bus.

A test ends with 77 (skipped), saying why, where a tool or the sound server is missing, and with
1 and the reason where the program fails it.
"""

import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
REGISTRY = "/usr/libexec/at-spi2-registryd"


def skip(test_name, why):
    # In GoogleTest's words, so that scripts/skipped-tests lists the reason with the others.
    print(f"{os.path.basename(sys.argv[0])}: Skipped\n{why}\n[  SKIPPED ] {test_name}", flush=True)
    sys.exit(SKIP)


def fail(why):
    print(f"FAILED: {why}", flush=True)
    sys.exit(1)


def pump():
    """Hands the bus's pending events to their listeners."""
    from gi.repository import GLib

    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_for(what, probe, seconds=20.0):
    """Runs probe until it gives something true, pumping the bus's events; fails after seconds."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        pump()
        found = probe()
        if found:
            return found
        time.sleep(0.1)
    fail(f"no {what} within {seconds:.0f} s")


def find(node, test, depth=0):
    """The first object under node (node included) that test accepts, or None."""
    if node is None or depth > 30:
        return None
    try:
        if test(node):
            return node
        for i in range(node.childCount):
            found = find(node.getChildAtIndex(i), test, depth + 1)
            if found:
                return found
    except Exception:  # an object that went away while being read
        return None
    return None


def check_tools(test_name, tools=()):
    """Skips, saying why, where something the test needs is not on this machine."""
    for tool, package in (("Xvfb", "xvfb"), ("pactl", "pulseaudio-utils")) + tuple(tools):
        if not shutil.which(tool):
            skip(test_name, f"{tool} is not installed (Debian package {package})")
    for tool in (LAUNCHER, REGISTRY):
        if not os.access(tool, os.X_OK):
            skip(test_name, f"{tool} is not installed (Debian package at-spi2-core)")
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        skip(test_name, "no D-Bus session: run it under dbus-run-session")
    # Only looked for here: importing it would reach for an accessibility bus not started yet.
    if importlib.util.find_spec("pyatspi") is None:
        skip(test_name, "pyatspi is not installed (Debian package python3-pyatspi)")
    if subprocess.run(["pactl", "info"], stdout=subprocess.DEVNULL,
                      stderr=subprocess.DEVNULL).returncode != 0:
        skip(test_name, "no sound server answers (start one with scripts/sound-server.sh)")


class Desktop:
    """A virtual display with the accessibility bus, and the processes started on it, all
    stopped again, last first, when the test leaves the with block."""

    def __init__(self, window_manager=False):
        self.window_manager = window_manager
        self.processes = []
        self._scratch = tempfile.TemporaryDirectory(prefix="ondavox-a11y.")
        self.scratch = self._scratch.name

    def __enter__(self):
        runtime = os.path.join(self.scratch, "runtime")
        os.mkdir(runtime, 0o700)
        os.environ["XDG_RUNTIME_DIR"] = runtime
        os.environ["DISPLAY"] = self._start_x()
        os.environ["NO_AT_BRIDGE"] = "0"
        if self.window_manager:
            # A screen reader follows the window the window manager makes active.
            self.start(["openbox", "--sm-disable"])
        self.start([LAUNCHER, "--launch-immediately"])
        # The launcher names the bus it starts on the session bus; the registry needs it there.
        time.sleep(0.5)
        self.start([REGISTRY])
        return self

    def __exit__(self, *_):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self._scratch.cleanup()

    def start(self, command, log=None, env=None):
        output = open(log, "w") if log else subprocess.DEVNULL
        process = subprocess.Popen(command, stdout=output, stderr=subprocess.STDOUT, env=env)
        self.processes.append(process)
        return process

    def _start_x(self):
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten",
             "tcp"],
            pass_fds=(write_end,),
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        self.processes.append(xvfb)
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            display = numbers.readline().strip()
        if not display:
            fail("Xvfb gave no display")
        return ":" + display

    def install(self, cmake, build):
        """Installs the build into a folder of the test's own; returns the folder."""
        dist = os.path.join(self.scratch, "dist")
        installed = subprocess.run([cmake, "--install", build, "--prefix", dist],
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if installed.returncode != 0:
            fail("installing failed:\n" + installed.stdout)
        return dist

    def start_program(self, dist):
        """The installed program, with accessibility on and settings of its own."""
        environment = dict(os.environ)
        environment.update({
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "XDG_CONFIG_HOME": os.path.join(self.scratch, "config"),
        })
        return self.start([os.path.join(dist, "ondavox")],
                          log=os.path.join(self.scratch, "program.log"), env=environment)

    def program_log(self):
        with open(os.path.join(self.scratch, "program.log"), errors="replace") as log:
            return log.read()


def application(name="ondavox"):
    """The program's application object on the bus, or None while it has not joined it."""
    import pyatspi

    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name.lower() == name:
            return app
    return None
