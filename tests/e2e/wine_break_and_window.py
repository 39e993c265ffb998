"""kaptorina.exe under wine in tmux: the break request and the window size.

- Ctrl+Break (a VK_CANCEL key event written into the program's console by
  the helper console_probe.exe; wine cannot raise CTRL_BREAK_EVENT) during the
  title pause is only recorded; the next key ends the pause and the run ends
  at the key read after it, the title screen kept, exit status 0.
- Ctrl+Break while a number is typed ends the run at once, the partly typed
  line kept (a key that reached the program together with the break, typed
  before it, included), the cursor visible behind it, exit status 0.
- Ctrl+C is the ordinary key 3: it ends nothing.
- A window smaller than 80 x 24 shows the notice, wrapped to the window, and
  holds the keys, while Ctrl+Break still ends the run; in a larger one the screen stands at its top-left, with
  blanks beside and below it.

Usage: python3 wine_break_and_window.py kaptorina.exe wine-run wine-prefix console_probe.exe
"""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from winelib import WinePane, compare  # noqa: E402

ARGS = None
PROMPT = "wat is de waarde v/d weerstand in Ω ? "
NOTICE = "Maak het venster minstens 80 × 24 tekens groot."


class BreakUnderWine(unittest.TestCase):
    def pane(self, name, **size):
        return WinePane(name, *ARGS, **size)

    def test_break_in_a_pause_waits_for_the_next_key(self):
        with self.pane("wine-break-pause") as t:
            t.start_program()
            t.wait_screen("shell_title")
            # Wine turns the pane's Ctrl+C into CTRL_C_EVENT: still the key 3,
            # which ends the pause like any key and is no break.
            t.send("C-c")
            t.wait_screen("shell_main_menu")
            t.send("C-c")
            time.sleep(0.3)
            t.send("1")
            t.wait_screen("resistor_menu_green")
            self.assertIsNone(t.program_status(), "Ctrl+C ended the run")

        with self.pane("wine-break-pause") as t:
            t.start_program()
            t.wait_screen("shell_title")
            t.press_break()
            time.sleep(0.5)
            self.assertIsNone(t.program_status(), "a break in a pause ended the pause")
            t.send("x")
            self.assertEqual(t.wait_program_end(), 0)
            # The title kept; only the cursor differs: visible now.
            s = t.screen()
            self.assertEqual(compare(s, "shell_title"), "expected cursor 17 1 hidden, got 17 1 visible")

    def test_break_while_a_number_is_typed_ends_the_run_at_once(self):
        with self.pane("wine-break-typing") as t:
            t.start_program()
            t.wait_screen("shell_title")
            t.send("x")
            t.wait_screen("shell_main_menu")
            t.send("1")
            t.wait_screen("resistor_menu_green")
            t.send("2")
            t.wait_for(PROMPT)
            # "12" and the break reach the program together: "12" counts first.
            t.press_break(typed_before="12")
            self.assertEqual(t.wait_program_end(), 0)
            s = t.screen()
            self.assertEqual(s.rows[6].rstrip(), PROMPT + "12")
            self.assertTrue(all(not r.strip() for r in s.rows[7:]), "nothing below the typed line")
            self.assertEqual(s.cursor, (7, len(PROMPT) + 3, True))

    def test_a_window_too_small_shows_the_notice_and_holds_the_keys(self):
        # Wine's console keeps the size of the pane it started in, so the
        # window cannot grow here: what happens then is tested below the API.
        with self.pane("wine-small", cols=30, rows=20) as t:
            t.start_program()
            s = t.wait_for("80 × 24 tekens groot.", timeout=10)  # the whole notice, not its first line
            self.assertEqual([r.rstrip() for r in s.rows[:3]],
                             ["Maak het venster minstens", "80 × 24 tekens groot.", ""])
            t.send("9")  # held: the title is not even seen yet, and nothing stops
            t.send("x")
            time.sleep(0.6)
            s = t.screen()
            self.assertNotIn("Druk op een toets", s.text())
            self.assertIn("Maak het venster", s.text())
            self.assertFalse(s.cursor[2], "the cursor is hidden behind the notice")
            self.assertIsNone(t.program_status())
            # The break still ends the run behind the notice.
            t.press_break()
            self.assertEqual(t.wait_program_end(), 0)

    def test_a_larger_window_shows_the_screen_at_its_top_left_and_blank_beside_it(self):
        with self.pane("wine-large", cols=100, rows=30) as t:
            t.start_program()
            t.wait_screen("shell_title")
            t.send("x")
            t.wait_screen("shell_main_menu")
            t.send("9")
            self.assertEqual(t.wait_program_end(), 0)
            s = t.wait_screen("shell_stop", blink="on")
            self.assertEqual(s.cursor, (18, 1, True))
            outside = [(r, c) for r in range(1, 31) for c in range(1, 101)
                       if (r > 25 or c > 80) and (s.cell(r, c)[0] != " " or s.cell(r, c)[2] not in (None, 0))]
            self.assertEqual(outside, [], "cells outside the 80 x 25 grid")


if __name__ == "__main__":
    if len(sys.argv) < 5:
        sys.exit("usage: wine_break_and_window.py kaptorina.exe wine-run wine-prefix console_probe.exe")
    ARGS = [os.path.abspath(a) for a in sys.argv[1:5]]
    del sys.argv[1:5]
    unittest.main(verbosity=2)
