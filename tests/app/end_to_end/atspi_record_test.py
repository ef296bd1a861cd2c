#!/usr/bin/env python3
"""The installed program as a screen reader meets it over the desktop's accessibility bus.

Run inside a private D-Bus session (dbus-run-session): starts the accessibility bus and its
registry, a virtual X server and the installed program with accessibility on, finds the Record
button by name and role, presses it through its Action interface, hears the recording announced
and sees the transport change, then stops the call the same way and hears it reach the list.

Usage: atspi_record_test.py CMAKE BUILD_FOLDER. Ends with 77 (skipped), saying why, where a tool
or the sound server is missing.
"""

import os
import sys
import time

from desktop_bus import Desktop, application, check_tools, fail, find, wait_for

TEST = "AtSpi.RecordButtonOverTheAccessibilityBus"


def main():
    if len(sys.argv) != 3:
        fail("usage: atspi_record_test.py CMAKE BUILD_FOLDER")
    cmake, build = sys.argv[1], sys.argv[2]
    check_tools(TEST)
    with Desktop() as desktop:
        run(desktop, desktop.install(cmake, build))


def run(desktop, dist):
    import pyatspi

    heard = []

    def listen(event):
        try:
            if event.source.getRole() == pyatspi.ROLE_NOTIFICATION:
                heard.append(event.source.name)
        except Exception:  # an object that went away while being read
            pass

    pyatspi.Registry.registerEventListener(listen, "object:property-change:accessible-name")

    desktop.start_program(dist)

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

    def notice_saying(text):
        """The program's notification said text, alone or as the first of what one handler said."""
        def says(name):
            return name == text or name.startswith(text + ". ")

        def probe():
            if any(says(name) for name in heard):
                return True
            found = find(application(),
                         lambda n: n.getRole() == pyatspi.ROLE_NOTIFICATION and says(n.name))
            return found is not None
        return probe

    press(record)
    wait_for("announcement of the recording", notice_saying("Recording"))
    wait_for("Stop enabled while recording",
             lambda: stop.getState().contains(pyatspi.STATE_SENSITIVE))
    if record.getState().contains(pyatspi.STATE_SENSITIVE):
        fail("Record is still enabled while recording")

    time.sleep(1.0)
    press(stop)
    wait_for("announcement of the stop", notice_saying("Stopped"))
    wait_for("Record enabled again", lambda: record.getState().contains(pyatspi.STATE_SENSITIVE))

    def new_call():
        return any("New call: NEW, " in name for name in heard) or find(
            application(),
            lambda n: n.getRole() == pyatspi.ROLE_NOTIFICATION and "New call: NEW, " in n.name)

    wait_for("announcement of the new call", new_call)
    calls = [name for name in os.listdir(os.path.join(dist, "Calls")) if name.endswith(".wav")]
    if len(calls) != 1 or not calls[0].startswith("NEW » "):
        fail(f"the calls folder holds {calls}")
    print(f"heard over the bus: {heard}", flush=True)
    print("PASSED", flush=True)


if __name__ == "__main__":
    main()
