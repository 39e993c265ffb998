"""kaptorina.exe under wine, in tmux at 80 x 25: the same walk through every
menu, screen, calculation and error recovery as the Unix build's
(test_walk.py, its tables), each screen compared cell by cell with the same
fixtures (winelib.compare: glyph, colours, blink as the glyph going off and
on, the cursor's visibility; its place read from the console itself). The blinking line of the input-error screen must be seen in
both phases at the PC's rate; the stop screen must stay after the end with
its glyphs shown, the cursor visible under it, and exit status 0.

Usage: python3 wine_walk.py kaptorina.exe path/to/wine-run wine-prefix console_probe.exe
"""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_walk  # noqa: E402
from test_walk import AIR_COIL_BY_ZERO, CAPACITOR_TABLES, CAPACITORS, COILS, RESISTORS  # noqa: E402
from tmuxlib import read_fixture  # noqa: E402
from winelib import WinePane, blink_phase  # noqa: E402

ARGS = None


class WineWalk(test_walk.Walk):
    def expect(self, fixture):
        self.t.wait_screen(fixture)
        # The place of the cursor, hidden or not, from the console itself.
        _, cursor = read_fixture(fixture)
        got = self.t.console_cursor()
        if got != cursor:
            raise AssertionError("%s: console cursor %r, expected %r" % (fixture, got, cursor))
        self.seen.append(fixture)


def blink_changes(t, fixture, seconds):
    """The times at which the fixture's blinking glyphs went on or off."""
    changes = []
    last = None
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        phase = blink_phase(t.screen(), fixture)
        if phase != last:
            if last is not None:
                changes.append(time.monotonic())
            last = phase
        time.sleep(0.01)
    return changes


class WalkThroughEveryScreenUnderWine(unittest.TestCase):
    def test_walk(self):
        started = time.monotonic()
        with WinePane("wine-walk", *ARGS) as t:
            t.start_program()
            w = WineWalk(t)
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

            # A division by zero; the blinking line of the input-error screen
            # goes off and on while the program waits; "9" closes the screen
            # and must not stop the program.
            w.press("3", "coil_menu")
            w.screen("1", AIR_COIL_BY_ZERO, "shell_input_error")
            changes = blink_changes(t, "shell_input_error", 1.5)
            self.assertGreaterEqual(len(changes), 4, "the input-error line blinks")
            gaps = [b - a for a, b in zip(changes, changes[1:])]
            mean = sum(gaps) / len(gaps)
            self.assertTrue(0.15 < mean < 0.35, "one blink phase lasts %.3f s" % mean)
            w.press("9", "shell_main_menu")
            self.assertIsNone(t.program_status(), "the key closing the input-error screen stopped the program")

            # A typed resistance too large for 32 bits, one menu level up.
            w.press("1", "resistor_menu_green")
            w.screen("2", [("wat is de waarde v/d weerstand in Ω ? ", "1E39")], "shell_input_error")
            w.press("Enter", "shell_main_menu")

            t.send("9")
            self.assertEqual(t.wait_program_end(), 0)
            stop = t.wait_screen("shell_stop", blink="on")
            self.assertEqual(stop.cursor, (18, 1, True))
            # Kept: nothing changes after the end.
            time.sleep(0.5)
            self.assertEqual(t.screen().dump(), stop.dump())
        print("walk under wine: %d screens, blink phase %.0f ms, %.1f s in all" % (
            len(w.seen), mean * 1000, time.monotonic() - started))


if __name__ == "__main__":
    if len(sys.argv) < 5:
        sys.exit("usage: wine_walk.py kaptorina.exe wine-run wine-prefix console_probe.exe")
    ARGS = [os.path.abspath(a) for a in sys.argv[1:5]]
    del sys.argv[1:5]
    unittest.main(verbosity=2)
