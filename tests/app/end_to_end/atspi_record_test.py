#!/usr/bin/env python3
"""The installed program as a screen reader meets it over the desktop's accessibility bus.

Run inside a private D-Bus session (dbus-run-session): starts the accessibility bus and its
registry, a virtual X server and the installed program with accessibility on, finds the Record
button by name and role, presses it through its Action interface, hears the recording announced
and sees the transport change, then stops the call the same way and hears it reach the list.

Usage: atspi_record_test.py CMAKE BUILD_FOLDER. Ends with 77 (skipped), saying why, where a tool
or the sound server is missing.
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


def skip(why):
    # In GoogleTest's words, so that scripts/skipped-tests lists the reason with the others.
    print(f"{os.path.basename(__file__)}: Skipped\n{why}\n"
          "[  SKIPPED ] AtSpi.RecordButtonOverTheAccessibilityBus", flush=True)
    sys.exit(SKIP)


def fail(why):
    print(f"FAILED: {why}", flush=True)
    sys.exit(1)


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


def pump():
    from gi.repository import GLib

    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def start_x(processes):
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
        pass_fds=(write_end,),
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
    )
    processes.append(xvfb)
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        display = numbers.readline().strip()
    if not display:
        fail("Xvfb gave no display")
    return ":" + display


def find(node, test, depth=0):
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


def main():
    if len(sys.argv) != 3:
        fail("usage: atspi_record_test.py CMAKE BUILD_FOLDER")
    cmake, build = sys.argv[1], sys.argv[2]
    for tool in ("Xvfb", "pactl"):
        if not shutil.which(tool):
            skip(f"{tool} is not installed (Debian packages xvfb, pulseaudio-utils)")
    for tool in (LAUNCHER, REGISTRY):
        if not os.access(tool, os.X_OK):
            skip(f"{tool} is not installed (Debian package at-spi2-core)")
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        skip("no D-Bus session: run it under dbus-run-session")
    # Only looked for here: importing it would reach for an accessibility bus not started yet.
    if importlib.util.find_spec("pyatspi") is None:
        skip("pyatspi is not installed (Debian package python3-pyatspi)")
    if subprocess.run(["pactl", "info"], stdout=subprocess.DEVNULL,
                      stderr=subprocess.DEVNULL).returncode != 0:
        skip("no sound server answers (start one with scripts/sound-server.sh)")

    processes = []
    scratch = tempfile.TemporaryDirectory(prefix="ondavox-atspi.")
    try:
        run(cmake, build, scratch.name, processes)
    finally:
        for process in reversed(processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        scratch.cleanup()


def run(cmake, build, scratch, processes):
    dist = os.path.join(scratch, "dist")
    installed = subprocess.run([cmake, "--install", build, "--prefix", dist],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if installed.returncode != 0:
        fail("installing failed:\n" + installed.stdout)

    runtime = os.path.join(scratch, "runtime")
    os.mkdir(runtime, 0o700)
    os.environ["XDG_RUNTIME_DIR"] = runtime
    os.environ["DISPLAY"] = start_x(processes)
    os.environ["NO_AT_BRIDGE"] = "0"
    processes.append(subprocess.Popen([LAUNCHER, "--launch-immediately"],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    # The launcher names the bus it starts on the session bus; the registry needs it there.
    time.sleep(0.5)
    processes.append(subprocess.Popen([REGISTRY], stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL))

    import pyatspi

    heard = []

    def listen(event):
        try:
            if event.source.getRole() == pyatspi.ROLE_ALERT:
                heard.append(event.source.name)
        except Exception:  # an object that went away while being read
            pass

    pyatspi.Registry.registerEventListener(listen, "object:property-change:accessible-name")

    environment = dict(os.environ)
    environment.update({
        "QT_QPA_PLATFORM": "xcb",
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        "XDG_CONFIG_HOME": os.path.join(scratch, "config"),
    })
    program_log = open(os.path.join(scratch, "program.log"), "w")
    program = subprocess.Popen([os.path.join(dist, "ondavox")], env=environment,
                               stdout=program_log, stderr=subprocess.STDOUT)
    processes.append(program)

    desktop = pyatspi.Registry.getDesktop(0)

    def application():
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name.lower() == "ondavox":
                return app
        return None

    def button(name):
        def probe():
            app = application()
            return find(app, lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name == name)
        return probe

    # The splash shows first; the buttons come with the main window.
    record = wait_for("Record button on the bus", button("Record"), 40)
    stop = wait_for("Stop button on the bus", button("Stop"))
    if record.description != "Key F11":
        fail(f"Record's description is {record.description!r}")
    if not record.getState().contains(pyatspi.STATE_SENSITIVE):
        fail("Record is not enabled at start")
    if stop.getState().contains(pyatspi.STATE_SENSITIVE):
        fail("Stop is enabled at start")

    def press(node):
        action = node.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        if "Press" not in names:
            fail(f"{node.name} has no Press action, only {names}")
        action.doAction(names.index("Press"))

    def alert_saying(text):
        """The program's alert said text, alone or as the first of what one handler said."""
        def says(name):
            return name == text or name.startswith(text + ". ")

        def probe():
            if any(says(name) for name in heard):
                return True
            found = find(application(),
                         lambda n: n.getRole() == pyatspi.ROLE_ALERT and says(n.name))
            return found is not None
        return probe

    press(record)
    wait_for("announcement of the recording", alert_saying("Recording"))
    wait_for("Stop enabled while recording",
             lambda: stop.getState().contains(pyatspi.STATE_SENSITIVE))
    if record.getState().contains(pyatspi.STATE_SENSITIVE):
        fail("Record is still enabled while recording")

    time.sleep(1.0)
    press(stop)
    wait_for("announcement of the stop", alert_saying("Stopped"))
    wait_for("Record enabled again", lambda: record.getState().contains(pyatspi.STATE_SENSITIVE))

    def new_call():
        return any("New call: NEW, " in name for name in heard) or find(
            application(),
            lambda n: n.getRole() == pyatspi.ROLE_ALERT and "New call: NEW, " in n.name)

    wait_for("announcement of the new call", new_call)
    calls = [name for name in os.listdir(os.path.join(dist, "Calls")) if name.endswith(".wav")]
    if len(calls) != 1 or not calls[0].startswith("NEW » "):
        fail(f"the calls folder holds {calls}")
    print(f"heard over the bus: {heard}", flush=True)
    print("PASSED", flush=True)


if __name__ == "__main__":
    main()
