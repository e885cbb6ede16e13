"""The windows as a screen reader finds them over AT-SPI, the way Orca reads them.

Run inside desktop/atspi_session.sh (a virtual display, a private session bus and the accessibility
bus): atspi_test.py XOR_PROGRAM ENCODER_PROGRAM LAB_PROGRAM. Each window must be a frame whose showing controls
carry names a listener understands (no control names of the form's design, no hidden controls), and
five seconds of continuous training may send at most 100 name or description changes.
"""

import re
import subprocess
import sys
import tempfile
import time
import unittest

import pyatspi
from gi.repository import GLib

PROGRAMS = {}  # "xor", "encoder" and "lab": the programs under test

# Names of the form's design that a listener should never hear.
RAW_NAME = re.compile(r"\b(lbl\w+|btn\w+|pic\w+|PicError|tmr\w+|Command\d+|Label\d+|List1|TrainData\w*|Timer\d)\b")
# The hidden controls, by their captions and names.
HIDDEN = {"Test", "cls", "Random Move", "Learn !", "train one batch", "noughts and crosses board"}
CHANGES = ("object:property-change:accessible-name", "object:property-change:accessible-description")


def wait_until(what, seconds=60):
    """The first true result of what(), polled for at most `seconds`; None when there was none."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        result = what()
        if result:
            return result
        time.sleep(0.1)
    return None


def tree(node):
    """The node and everything under it, depth first."""
    nodes = [node]
    for child in node:
        if child is not None:
            nodes.extend(tree(child))
    return nodes


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "Toggle"):  # a button that stays down toggles
            action.doAction(i)
            return
    raise AssertionError("%s cannot be pressed" % node.name)


def count_changes(seconds, start=None):
    """Name and description changes sent while the event loop runs for `seconds`; start() runs
    once the listener is registered and the program has had time to hear of it."""
    counted = []

    def on_change(event):
        counted.append(event.type)

    for kind in CHANGES:
        pyatspi.Registry.registerEventListener(on_change, kind)

    def begin():
        del counted[:]
        if start:
            start()
        GLib.timeout_add(int(seconds * 1000), lambda: pyatspi.Registry.stop() or False)
        return False

    # A guard: the loop ends even if the timers above never run.
    GLib.timeout_add(1000, begin)
    guard = GLib.timeout_add(int(seconds * 1000) + 30000, lambda: pyatspi.Registry.stop() or False)
    pyatspi.Registry.start()
    GLib.source_remove(guard)
    for kind in CHANGES:
        pyatspi.Registry.deregisterEventListener(on_change, kind)
    return len(counted)


class Window(unittest.TestCase):
    program = None  # a key of PROGRAMS

    def setUp(self):
        # What the program says on standard error is kept, to be shown if it dies.
        self.errors = tempfile.TemporaryFile()
        self.process = subprocess.Popen([PROGRAMS[self.program], "--seed", "7"],
                                        stdout=subprocess.DEVNULL, stderr=self.errors)
        desktop = pyatspi.Registry.getDesktop(0)

        def frame():
            if self.process.poll() is not None:
                self.errors.seek(0)
                said = self.errors.read().decode(errors="replace")
                raise AssertionError("the program ended with status %s; it said:\n%s"
                                     % (self.process.returncode, said))
            for app in desktop:
                if app is not None and app.get_process_id() == self.process.pid and app.childCount > 0:
                    return app[0]
            return None

        self.frame = wait_until(frame)
        self.assertIsNotNone(self.frame, "the window did not appear on the accessibility bus")

    def tearDown(self):
        self.process.kill()
        self.process.wait(30)
        self.errors.close()

    def find(self, pattern):
        for node in tree(self.frame):
            if node.name and re.fullmatch(pattern, node.name):
                return node
        raise AssertionError("nothing is named like %r" % pattern)

    def names_under(self, node):
        return [child.name for child in node if child is not None]

    def check_tree(self):
        self.assertEqual(self.frame.getRole(), pyatspi.ROLE_FRAME)
        for node in tree(self.frame):
            role, states = node.getRoleName(), node.getState()
            for text in (node.name, node.description):
                self.assertIsNone(RAW_NAME.search(text or ""), "%s %r: %r" % (role, node.name, text))
            self.assertNotIn(node.name, HIDDEN, role)
            if states.contains(pyatspi.STATE_SHOWING) and states.contains(pyatspi.STATE_FOCUSABLE):
                self.assertTrue((node.name or "").strip(), "a %s without a name" % role)
        for control in self.frame:
            self.assertTrue(control.getState().contains(pyatspi.STATE_VISIBLE), control.name)


class XorWindow(Window):
    program = "xor"

    def test_names_roles_and_no_flood(self):
        self.check_tree()
        self.find(r"total error: not computed yet")
        self.find(r"learning rate: not computed yet")
        continuous = self.find("Continuous")
        changes = count_changes(5, lambda: press(continuous))
        press(continuous)
        print("XOR window, 5 s of continuous training: %d name or description changes" % changes)
        self.assertLessEqual(changes, 100)
        self.assertGreater(changes, 0)  # a change is still announced
        # After the rounds: values and entries in words, and still no control names.
        self.check_tree()
        self.find(r"total error: \d*\.\d{4}, the largest row error")
        self.find(r"output column of row 2: \d*\.\d{4}, twice the distance from the target")
        entries = self.names_under(self.find("row errors"))
        self.assertEqual(len(entries), 4, entries)
        for entry in entries:
            self.assertRegex(entry, r"^row [1-4]: error \d*\.\d{4}$")
        self.find(r"XOR network diagram: total error \d*\.\d{4} after \d+ rounds?")


class EncoderWindow(Window):
    program = "encoder"

    def test_names_roles_and_no_flood(self):
        self.check_tree()
        for picture in ("network diagram: .*", "error chart: .*"):
            states = self.find(picture).getState()
            self.assertTrue(states.contains(pyatspi.STATE_FOCUSABLE), picture)
        # It trains by itself: ten batches a second, a diagram 25 times a second.
        changes = count_changes(5)
        print("encoder window, 5 s of training: %d name or description changes" % changes)
        self.assertLessEqual(changes, 100)
        entries = self.names_under(self.find("output errors"))
        self.assertEqual(len(entries), 5, entries)
        for number, entry in enumerate(entries, 1):
            self.assertRegex(entry, r"^output %d error \d\.\d{5}$" % number)
        self.find(r"average output error times ten: \d+(\.\d{1,3})?")


class LabWindow(Window):
    program = "lab"

    def test_names_roles_and_no_flood(self):
        self.assertTrue(self.frame.name.startswith("Network Lab"), self.frame.name)
        self.check_tree()
        # A list box is heard by the item it shows (Qt's way here), a field by its name.
        for name in ("noise in percent", "feature sine of x1", "hidden layers", "learning rate",
                     "step", "reset", "epoch: 0", r"training loss \d\.\d{4}, test loss \d\.\d{4}"):
            self.find(name)
        for picture in ("network diagram", "output map"):
            node = self.find(picture)
            self.assertTrue(node.getState().contains(pyatspi.STATE_FOCUSABLE), picture)
            self.assertTrue(node.description, picture)
        # The worker sends up to 60 snapshots a second, each with a new epoch and loss.
        play = self.find("Play")
        changes = count_changes(5, lambda: press(play))
        press(self.find("Pause"))
        print("Network Lab, 5 s of training: %d name or description changes" % changes)
        self.assertLessEqual(changes, 100)
        self.assertGreater(changes, 0)
        self.check_tree()
        self.find(r"epoch: [1-9]\d*")


if __name__ == "__main__":
    PROGRAMS["xor"], PROGRAMS["encoder"], PROGRAMS["lab"] = sys.argv[1], sys.argv[2], sys.argv[3]
    unittest.main(argv=sys.argv[:1], verbosity=2)
