"""kaptorina.exe under wine in tmux: keys typed ahead of the program.

- In a window smaller than 80 x 24 the notice shows and the keys are held;
  Ctrl+Break (a VK_CANCEL key event written into the program's console by
  console_probe.exe) arriving in one batch behind a key typed before it
  ends the run at once, exit status 0: no key can be taken there, so the
  break waits for none.
- A paste of 4200 digits and Enter at a number prompt (through tmux's paste
  buffer, far more than the 4096 keys the program queues) loses no key:
  what does not fit waits in the console's input buffer. The line editor
  keeps the first 255 digits and the Enter behind the rest ends the line:
  the next prompt waits with nothing typed. More than 18 digits are no
  number, so the resistance read is 0 and the voltage typed next divides
  by zero: the input-error screen, then the main menu.

Usage: python3 wine_type_ahead.py kaptorina.exe wine-run wine-prefix console_probe.exe
"""

import os
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from winelib import WinePane  # noqa: E402

ARGS = None
PROMPT = "wat is de waarde v/d weerstand in Ω ? "
VOLTAGE_PROMPT = "wat is de spanning over de weerstand in Volt ? "


def voltage_asked(s):
    return s.rows[10].rstrip() == VOLTAGE_PROMPT.rstrip() and s.cursor == (11, len(VOLTAGE_PROMPT) + 1, True)


class TypeAheadUnderWine(unittest.TestCase):
    def pane(self, name, **size):
        return WinePane(name, *ARGS, **size)

    def test_behind_the_notice_a_break_behind_a_typed_key_ends_the_run(self):
        with self.pane("wine-held-break", cols=30, rows=20) as t:
            t.start_program()
            t.wait_for("80 × 24 tekens groot.", timeout=10)
            t.send("9")  # held, in a batch of its own
            time.sleep(0.3)
            self.assertIsNone(t.program_status())
            # "7" and the break reach the program together.
            t.press_break(typed_before="7")
            self.assertEqual(t.wait_program_end(timeout=10), 0)

    def test_a_paste_larger_than_the_type_ahead_loses_no_key(self):
        with self.pane("wine-paste") as t:
            t.start_program()
            t.wait_screen("shell_title")
            t.send("Enter")
            t.wait_screen("shell_main_menu")
            t.send("1")
            t.wait_screen("resistor_menu_green")
            t.send("2")
            t.wait_for(PROMPT)
            with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
                f.write("1" * 4200 + "\n")  # paste-buffer sends the line feed as Enter
                paste = f.name
            try:
                t.tmux("load-buffer", "-b", "paste", paste)
                t.tmux("paste-buffer", "-b", "paste", "-d", "-t", "main")
            finally:
                os.unlink(paste)
            # The line editor kept the first 255 digits; the Enter behind the
            # rest ended the line, and no key came after it: the next prompt
            # waits with nothing typed.
            started = time.monotonic()
            s = t.wait_for(voltage_asked, timeout=120)
            print("the paste took %.1f s" % (time.monotonic() - started), file=sys.stderr)
            self.assertEqual("".join(r.rstrip() for r in s.rows[6:10]), PROMPT + "1" * 255)
            self.assertTrue(all(not r.strip() for r in s.rows[11:]), "nothing below the next prompt")
            # More than 18 digits are no number: the resistance read was 0,
            # so any voltage divides by zero.
            t.type("5")
            t.send("Enter")
            t.wait_screen("shell_input_error")
            t.send("Enter")
            t.wait_screen("shell_main_menu")
            t.send("9")
            self.assertEqual(t.wait_program_end(), 0)


if __name__ == "__main__":
    if len(sys.argv) < 5:
        sys.exit("usage: wine_type_ahead.py kaptorina.exe wine-run wine-prefix console_probe.exe")
    ARGS = [os.path.abspath(a) for a in sys.argv[1:5]]
    del sys.argv[1:5]
    unittest.main(verbosity=2)
