#!/usr/bin/env python3
"""A blind operator's shift, heard through the desktop's screen reader.

Run inside a private D-Bus session (dbus-run-session): starts a virtual X server, the
accessibility bus, Orca with a debug log and settings of its own, and the installed program; then
works the program from the keyboard alone (xdotool) and reads what Orca said from its debug log's
"SPEECH OUTPUT" lines: Tab to Record, F11 and hear the recording, Esc and hear the new call,
rename it and hear the new name, F8 and hear the playback, F1/F5 and hear the selection with its
length, a muted input heard as SILENT, and the Options dialog's lists heard by their captions.

Prints what was spoken, step by step. Every step is tried; the test fails at the end naming each
step whose words were not heard.

Usage: orca_shift_test.py CMAKE BUILD_FOLDER [TRANSCRIPT]. Ends with 77 (skipped), saying why,
where a tool or the sound server is missing.
"""

import os
import re
import shutil
import subprocess
import sys
import time

from desktop_bus import Desktop, application, check_tools, fail, find, pump, wait_for

TEST = "Orca.ABlindOperatorsShift"
# Orca writes each utterance as a Python literal, quoted with ' or " as its text needs.
SPOKEN = re.compile(r"SPEECH OUTPUT: (['\"])(.*?)\1\s*(\{|$)")


class Speech:
    """What Orca has said since the last look, read from its debug log as it grows."""

    def __init__(self, path):
        self.path = path
        self.offset = 0
        self.said = []

    def new(self):
        if not os.path.exists(self.path):
            return []
        with open(self.path, errors="replace") as log:
            log.seek(self.offset)
            text = log.read()
        # Only whole lines: Orca may be half way through writing the last one.
        end = text.rfind("\n") + 1
        self.offset += len(text[:end].encode("utf-8", errors="replace"))
        spoken = [m.group(2) for m in map(SPOKEN.search, text[:end].splitlines()) if m]
        self.said += spoken
        return spoken


class Shift:
    def __init__(self, speech):
        self.speech = speech
        self.transcript = []
        self.missed = []

    def step(self, what, keys, expect, seconds=8.0, before=None):
        """Does what an operator does for the step (keys through xdotool, or before()), then
        listens until something said matches every pattern in expect or seconds pass."""
        self.speech.new()
        if before:
            before()
        for key in keys:
            subprocess.run(["xdotool", "key", "--clearmodifiers", key], check=True)
            time.sleep(0.3)
        heard = []
        patterns = [re.compile(p, re.IGNORECASE) for p in expect]
        deadline = time.monotonic() + seconds
        # Orca writes its log in bursts, so what a step brought may come a moment late: the
        # step listens until all it expects was said, and a little longer.
        matched = False
        while time.monotonic() < deadline:
            pump()
            heard += self.speech.new()
            if all(p.search(" | ".join(heard)) for p in patterns):
                matched = True
                break
            time.sleep(0.05)
        if not matched:
            self.missed.append(f"{what}: expected {expect}, heard {heard}")
        time.sleep(0.5)
        heard += self.speech.new()
        self.transcript.append((what, " ".join(keys), heard))
        print(f"{what} [{' '.join(keys)}]: {heard}", flush=True)
        return heard

    def press_to(self, what, key, focused, most=12):
        """Presses key until the object that has the focus is one focused() accepts."""
        for _ in range(most):
            if focus_is(focused):
                return
            self.step(f"{key} towards {what}", [key], [], seconds=1.0)
        if not focus_is(focused):
            self.missed.append(f"{key} never reached {what}")


# The object that last gained the focus, as the bus tells it.
FOCUS = {"node": None}


def follow_focus():
    import pyatspi

    def listen(event):
        if event.detail1:
            FOCUS["node"] = event.source

    pyatspi.Registry.registerEventListener(listen, "object:state-changed:focused")


def focus_is(test):
    """Whether the object that has the focus is one test accepts."""
    time.sleep(0.3)
    pump()
    node = FOCUS["node"]
    try:
        return node is not None and test(node)
    except Exception:  # an object that went away while being read
        return False


def main():
    if len(sys.argv) not in (3, 4):
        fail("usage: orca_shift_test.py CMAKE BUILD_FOLDER [TRANSCRIPT]")
    cmake, build = sys.argv[1], sys.argv[2]
    check_tools(TEST, (("orca", "orca"), ("xdotool", "xdotool"), ("openbox", "openbox")))
    with Desktop(window_manager=True) as desktop:
        shift = run(desktop, desktop.install(cmake, build))
    if len(sys.argv) == 4:
        with open(sys.argv[3], "w") as out:
            for what, keys, heard in shift.transcript:
                out.write(f"- {what} ({keys or 'no key'}): " + " / ".join(heard) + "\n")
    if shift.missed:
        fail("not heard:\n  " + "\n  ".join(shift.missed))
    print("PASSED", flush=True)


def run(desktop, dist):
    import pyatspi

    prefs = os.path.join(desktop.scratch, "orca")
    os.mkdir(prefs)
    log = os.path.join(desktop.scratch, "orca.log")
    # Orca opens its debug log with the default buffering, so what it said reaches the file only
    # in blocks of several kilobytes; started through this, the log is written line by line.
    line_buffered = (
        "import builtins, runpy, sys\n"
        "sys.argv = sys.argv[1:]\n"
        "log = sys.argv[sys.argv.index('--debug-file') + 1]\n"
        "opened = builtins.open\n"
        "def open_log(file, mode='r', *rest, **named):\n"
        "    if file == log:\n"
        "        return opened(file, mode, 1)\n"
        "    return opened(file, mode, *rest, **named)\n"
        "builtins.open = open_log\n"
        "runpy.run_path(sys.argv[0], run_name='__main__')\n")
    desktop.start([sys.executable, "-c", line_buffered, shutil.which("orca"), "--user-prefs",
                   prefs, "--debug-file", log], log=os.path.join(desktop.scratch, "orca.out"))
    speech = Speech(log)
    wait_for("Orca to start", lambda: "Screen reader on." in speech.new() + speech.said, 30)

    source = subprocess.run(["pactl", "get-default-source"], capture_output=True,
                            text=True).stdout.strip()
    follow_focus()
    desktop.start_program(dist)

    def named(role, name):
        return lambda: find(application(), lambda n: n.getRole() == role and n.name == name)

    wait_for("the Record button on the bus", named(pyatspi.ROLE_PUSH_BUTTON, "Record"), 40)
    shift = Shift(speech)
    shift.step("The main window shows", [], [r"Ondavox"], seconds=10.0)

    shift.press_to("the Record button", "Tab",
                   lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name == "Record")
    shift.step("Record", ["F11"], [r"\bRecording\b"])
    time.sleep(6.0)
    shift.step("Stop", ["Escape"], [r"New call: NEW\b", r"\d+(\.\d)? seconds"])

    def mute(on):
        return lambda: subprocess.run(["pactl", "set-source-mute", source or "@DEFAULT_SOURCE@",
                                       "1" if on else "0"])

    shift.step("Record a muted line", ["F11"], [r"\bRecording\b"], before=mute(True))
    shift.step("The line stays silent", [], [r"\bSILENT\b"], seconds=12.0)
    shift.step("Stop", ["Escape"], [r"New call: NEW\b"])
    mute(False)()

    # The grid takes the typing: a letter starts the edit of the description, Return ends it.
    shift.press_to("the call list", "Tab",
                   lambda n: n.getRole() in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TABLE_CELL))
    shift.step("Rename", ["c", "a", "l", "l", "e", "r", "Return"], [r"\bRenamed\b.*\bCALLER\b"])
    # The renamed call is closed until a row is picked: away and back again. The list is
    # sorted by description, so the renamed call is first.
    shift.step("Pick the other call", ["Down"], [r"\bNEW\b"])
    shift.step("Pick the renamed call", ["Up"], [r"\bCALLER\b"])
    shift.step("Play", ["F8"], [r"\bPlaying\b"])
    time.sleep(1.5)
    shift.step("Set the start", ["F1"], [r"Selection starts at \d+\.\d seconds"])
    time.sleep(1.5)
    shift.step("Set the end", ["F5"], [r"Selection ends at \d+\.\d seconds, \d+\.\d seconds long"])
    shift.step("Stop the playback", ["Escape"], [r"\bStopped\b"])

    # Alt+F now and then reaches the window before its menu bar is ready for it, and the "o"
    # that follows would start an edit of the current call: the menu is asked for again until
    # it has the focus.
    in_menu = lambda n: n.getRole() in (pyatspi.ROLE_MENU, pyatspi.ROLE_MENU_ITEM)
    for _ in range(3):
        shift.step("Open the File menu", ["alt+f"], [], seconds=1.0)
        if focus_is(in_menu):
            break
        shift.step("Leave what Alt+F did", ["Escape"], [], seconds=1.0)
    shift.step("Open Options", ["o"], [r"Ondavox Options"])
    # The dialog opens on the page it was left on, its tab list focused.
    shift.press_to("the Recording page", "Left",
                   lambda n: n.getRole() == pyatspi.ROLE_PAGE_TAB and n.name == "Recording")
    # Each list of the Recording page, heard by its caption as the focus comes to it.
    captions = ("Sample Rate", "Bits Per Sample", "Channels", "Pre-roll", "Input")
    heard = []
    for _ in range(10):
        heard += shift.step("Tab through the Recording page", ["Tab"], [r"."], seconds=2.0)
    for caption in captions:
        # The caption, then the choice shown: "Sample Rate combo box. 8000."
        at = [i for i, h in enumerate(heard) if re.search(re.escape(caption) + r" combo box", h)]
        if not at:
            shift.missed.append(f"the {caption} list was not heard by its caption")
        elif at[0] + 1 >= len(heard) or not re.search(r"\w", heard[at[0] + 1].strip(" .")) or \
                heard[at[0] + 1] == "tab ":
            shift.missed.append(f"the {caption} list was heard without its choice")
    shift.step("Cancel Options", ["Escape"], [r"."], seconds=3.0)
    return shift


if __name__ == "__main__":
    main()
