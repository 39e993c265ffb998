"""One walk of the real program through every menu and screen, in tmux at
80 x 25, each screen compared cell by cell (glyph, colours, blink, cursor)
with its fixture in tests/fixtures.

The walk: title, main menu, resistors (colour-code table, power, series,
parallel, back), capacitors (series, reactance, RC time, the table menu with
its three tables, back twice), coils (air coil, reactance, back), a division
by zero and a typed overflow, each with the input-error screen and the way
back to the main menu, and "9": the stop screen and exit status 0. It runs
with 24-bit colour (COLORTERM=truecolor), with 256 colours (TERM names them),
with the 16 ANSI colours, and in a window of 80 x 24, which shows rows 1 to
24 of every screen.

Usage: python3 test_walk.py /path/to/kaptorina
"""

import os
import re
import shlex
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import Tmux  # noqa: E402

BINARY = None

# (menu key, inputs, fixture of the finished screen, key that ends its
# pause, fixture of the screen after that key). An input is its prompt and
# what is typed there, with <Key> for a tmux key name; each line gives the
# value its fixture was made with, some of them after an edit. The pause keys
# vary: any key ends a pause, and a key that is a choice of the menu
# underneath ("5", "4", "3") must not act as one.
RESISTORS = [
    ("1", [], "resistor_colour_codes", "Space", "resistor_menu_red"),
    ("2", [("wat is de waarde v/d weerstand in Ω ? ", "109<BSpace>0"),
           ("wat is de spanning over de weerstand in Volt ? ", "10")],
     "resistor_power", "5", "resistor_menu_green"),
    ("3", [("Waarde weerstand R1 ? ", "100"), ("Waarde weerstand R2 ? ", "200"), ("Spanning U ? ", "30")],
     "resistor_series", "Enter", "resistor_menu_green"),
    ("4", [("Wat is de spanning over de schakeling ? ", "12"), ("wat is de waarde van R1 ? ", "6"),
           ("wat is de waarde van R2 ? ", "3")],
     "resistor_parallel", "F1", "resistor_menu_green"),
]
CAPACITORS = [
    ("1", [("Waarde C1: ", "100"), ("Waarde C2: ", "48<Left>7")], "capacitor_series", "x", "capacitor_menu"),
    # the one prompt followed by "? "
    ("2", [("Frequentie in Herz: ", "50"), ("Condensatorwaarde in Farad: ? ", "10e-6")],
     "capacitor_reactance", "Left", "capacitor_menu"),
    ("3", [("waarde R: ", "1e3"), ("waarde C: ", "1e-6")], "capacitor_rc", "5", "capacitor_menu"),
]
CAPACITOR_TABLES = [
    ("1", [], "capacitor_tantalum_table", "4", "capacitor_table_menu"),
    ("2", [], "capacitor_ceramic_table", "Escape", "capacitor_table_menu"),
    ("3", [], "capacitor_plastic_film_table", "q", "capacitor_table_menu"),
]
AIR_COIL = [("Lengte v/d spoel in cm: ", "10"), ("Wikkeldiameter in cm: ", "2"),
            ("Totaal aantal windingen: ", "100")]
COILS = [
    ("1", AIR_COIL, "coil_air_coil", "3", "coil_menu"),
    ("2", [("Frequentie: ", "99<Escape>50"), ("Waarde spoel: ", "1")], "coil_reactance", "Enter", "coil_menu"),
]
# Length and diameter 0: the air coil divides by zero.
AIR_COIL_BY_ZERO = [(prompt, value) for (prompt, _), value in zip(AIR_COIL, ["0", "0", "5"])]


class Walk:
    def __init__(self, tmux):
        self.t = tmux
        self.seen = []

    def expect(self, fixture):
        self.t.wait_fixture(fixture, timeout=5)
        self.seen.append(fixture)

    def press(self, key, fixture):
        self.t.send(key)
        self.expect(fixture)

    def enter(self, prompt, typed, after_row):
        """Waits for the prompt, with the cursor shown behind it on a row
        below after_row; types, checking the echo and the cursor after each
        part; then Enter. Returns the prompt's row."""
        def asks(s):
            row, _, visible = s.cursor
            return visible and row > after_row
        s = self.t.wait_for(asks)
        row, col, _ = s.cursor
        if s.rows[row - 1] != prompt.ljust(80) or col != len(prompt) + 1:
            raise AssertionError("expected the prompt %r with the cursor behind it; got row %d %r, "
                                 "cursor at column %d" % (prompt, row, s.rows[row - 1], col))
        line = ""
        for part in re.split(r"(<[^>]+>)", typed):
            if not part:
                continue
            if part.startswith("<"):
                key = part[1:-1]
                self.t.send(key)
                line = "" if key == "Escape" else line[:-1]
            else:
                self.t.type(part)
                line += part
            want_row, want_cursor = (prompt + line).ljust(80), (row, len(prompt) + len(line) + 1, True)
            self.t.wait_for(lambda s: s.rows[row - 1] == want_row and s.cursor == want_cursor)
        self.t.send("Enter")
        return row

    def screen(self, choice, inputs, fixture):
        self.t.send(choice)
        row = 0
        for prompt, typed in inputs:
            row = self.enter(prompt, typed, row)
        self.expect(fixture)

    def screens(self, table):
        for choice, inputs, fixture, pause_key, back in table:
            self.screen(choice, inputs, fixture)
            self.press(pause_key, back)


class WalkThroughEveryScreen(unittest.TestCase):
    def walk(self, colours, env, rows=25):
        started = time.monotonic()
        with Tmux("walk-" + colours, rows=rows) as t:
            t.start(shlex.quote(BINARY), env=env)
            w = Walk(t)
            w.expect("shell_title")
            w.press("Enter", "shell_main_menu")

            w.press("1", "resistor_menu_green")
            w.screens(RESISTORS)
            w.press("5", "shell_main_menu")

            w.press("2", "capacitor_menu")
            w.screens(CAPACITORS)
            w.press("4", "capacitor_table_menu")
            w.screens(CAPACITOR_TABLES)
            w.press("4", "capacitor_menu")
            w.press("5", "shell_main_menu")

            w.press("3", "coil_menu")
            w.screens(COILS)
            w.press("3", "shell_main_menu")

            # A division by zero. The key that closes the input-error screen
            # is "9", and it must not stop the program.
            w.press("3", "coil_menu")
            w.screen("1", AIR_COIL_BY_ZERO, "shell_input_error")
            blinking = t.screen().cell(1, 1)
            self.assertEqual(blinking[0], "α")
            self.assertTrue(blinking[3], "the input-error line blinks")
            w.press("9", "shell_main_menu")
            self.assertFalse(t.pane_dead(), "the key closing the input-error screen stopped the program")

            # A second failure in the same run, one menu level up and of the
            # other kind: a typed resistance too large for 32 bits.
            w.press("1", "resistor_menu_green")
            w.screen("2", [("wat is de waarde v/d weerstand in Ω ? ", "1E39")], "shell_input_error")
            w.press("Enter", "shell_main_menu")

            t.send("9")
            self.assertEqual(t.wait_exit(timeout=5), 0)
            w.expect("shell_stop")

            out = t.output()
            self.assertEqual(t.unknown_sequences(), [])
        elapsed = time.monotonic() - started
        print("walk with %s: %d screens in %.2f s" % (colours, len(w.seen), elapsed))
        return out

    def test_walk_in_24_bit_colour(self):
        out = self.walk("24-bit colour", {"COLORTERM": "truecolor"})
        self.assertIn(b"\x1b[38;2;", out)

    def test_walk_in_a_window_of_80_by_24(self):
        # Row 25 only ever holds blanks: each screen is rows 1 to 24 of its fixture.
        self.walk("80 x 24", {"COLORTERM": "truecolor"}, rows=24)

    def test_walk_in_16_colours(self):
        out = self.walk("16 colours", {"TERM": "screen"})
        self.assertNotIn(b"38;2;", out)
        self.assertNotIn(b"48;2;", out)
        self.assertNotIn(b"38;5;", out)

    def test_walk_in_256_colours(self):
        # TERM names 256 colours and COLORTERM is not set, as in xterm.
        out = self.walk("256 colours", {"TERM": "tmux-256color"})
        self.assertIn(b"\x1b[38;5;203m", out)  # light red, FF5F5F for FF5555
        self.assertNotIn(b"38;2;", out)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: test_walk.py /path/to/kaptorina")
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
