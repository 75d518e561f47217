"""Reads the terminal of the real program (simulated device) through AT-SPI alone, as a screen
reader does: finds it by its role, reads the device's text, types a line, follows the events.
Run by run_under_atspi; the argument is the program."""

import subprocess
import sys
import time
import unittest

import pyatspi
from gi.repository import GLib

PROGRAM = sys.argv[1] if len(sys.argv) > 1 else "krdtlusb"
DEADLINE_S = 20
GREETING = "KRD-TL simulated device ready; type help for commands"
TEXT_LIMIT = 10240


def flood_stream(frames):
    """The text `flood N` makes: lines of 78 letters and CR LF, 'A', 'B', ... in turn."""
    length = frames * 4091
    lines = (chr(ord("A") + n % 26) * 78 + "\r\n" for n in range(length // 80 + 1))
    return "".join(lines)[:length]


def pump_events():
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def wait_for(condition, what):
    deadline = time.monotonic() + DEADLINE_S
    while time.monotonic() < deadline:
        pump_events()
        result = condition()
        if result:
            return result
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


def find(accessible, predicate):
    if accessible is None:
        return None
    if predicate(accessible):
        return accessible
    for index in range(accessible.childCount):
        found = find(accessible.getChildAtIndex(index), predicate)
        if found is not None:
            return found
    return None


def program_application():
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        application = desktop.getChildAtIndex(index)
        if application is not None and application.name == "KrdtlUsb":
            return application
    return None


class TerminalThroughAtSpi(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.events = []
        pyatspi.Registry.registerEventListener(cls.events.append, "object:text-changed")
        cls.program = subprocess.Popen([PROGRAM, "--link", "sim"])
        application = wait_for(program_application, "the program on the accessibility bus")
        cls.terminal = wait_for(
            lambda: find(application, lambda a: a.getRole() == pyatspi.ROLE_TEXT),
            "an accessible of the text role")

    @classmethod
    def tearDownClass(cls):
        cls.program.terminate()  # closes the program as Exit does
        exit_code = cls.program.wait(timeout=DEADLINE_S)
        if exit_code != 0:
            raise AssertionError("the program ended with %d" % exit_code)

    def text(self):
        return self.terminal.queryText().getText(0, -1)

    def wait_for_text(self, condition, what):
        """The text once `condition` holds for it."""
        return wait_for(lambda: (lambda text: condition(text) and text)(self.text()), what)

    def inserted_texts(self):
        return [event.any_data for event in self.events
                if event.type == "object:text-changed:insert" and event.source == self.terminal]

    def type_line(self, line):
        self.events.clear()
        editable = self.terminal.queryEditableText()
        end = self.terminal.queryText().characterCount
        editable.insertText(end, line + "\n", len(line) + 1)

    def test_1_reads_open_message_and_greeting_with_a_name_and_states(self):
        self.wait_for_text(lambda text: "USB Opened\r\n" + GREETING + "\r\n" in text,
                           "the open message and the greeting")
        self.assertTrue(self.terminal.name)
        states = self.terminal.getState()
        for state in (pyatspi.STATE_EDITABLE, pyatspi.STATE_MULTI_LINE, pyatspi.STATE_FOCUSABLE):
            self.assertTrue(states.contains(state), pyatspi.stateToString(state))

    def test_2_typed_line_reads_back_with_answer_and_caret_at_end(self):
        self.type_line("ver")
        answer = "ver\r\nKRD-TL simulated device, firmware 1.0\r\n"
        text = self.wait_for_text(lambda text: text.endswith(answer), "the line and its answer")
        self.assertIn(GREETING, text)
        wait_for(lambda: any("firmware 1.0" in inserted for inserted in self.inserted_texts()),
                 "a text-inserted event with the device's answer")
        reader = self.terminal.queryText()
        self.assertEqual(reader.caretOffset, reader.characterCount)
        line, start, end = reader.getTextAtOffset(reader.characterCount - 2,
                                                  pyatspi.TEXT_BOUNDARY_LINE_START)
        self.assertEqual(line, "KRD-TL simulated device, firmware 1.0\r\n")
        self.assertEqual(end, reader.characterCount)

    def test_3_reads_text_after_a_trim(self):
        frames = 5
        self.type_line("flood %d" % frames)
        stream = flood_stream(frames)
        text = self.wait_for_text(lambda text: text.endswith(stream[-200:]), "the flood's end")
        self.assertNotIn("USB Opened", text)
        self.assertLessEqual(len(text), TEXT_LIMIT)
        self.assertEqual(text, stream[-len(text):])
        wait_for(lambda: any(event.type == "object:text-changed:delete" and event.detail1 == 0
                             for event in self.events), "a text-removed event at the front")
        reader = self.terminal.queryText()
        self.assertEqual(reader.caretOffset, reader.characterCount)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2, warnings="ignore")
