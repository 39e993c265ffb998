"""kaptorina.exe under wine, in tmux at 80 x 25: the same walk through every
menu, screen, calculation and error recovery as the Unix build's
(tests/fixtures/walk.txt), each screen compared cell by cell with the same
fixtures (the one comparison, tmuxlib.screen_differences, as a console under wine
shows a screen: glyph, colours, blink as the glyph going off and on, the
cursor's visibility; its place read from the console itself), each prompt
and the echo of every typed part checked as it is typed, with the walk's
one driver (walkfile.Walk). The blinking line of the input-error screen
must be seen in both phases at the PC's rate; the stop screen must stay
after the end with its glyphs shown, the cursor visible under it, and exit
status 0.

Usage: python3 wine_walk.py kaptorina.exe path/to/wine-run wine-prefix console_probe.exe
"""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import read_fixture  # noqa: E402
from walkfile import Walk  # noqa: E402
from winelib import WinePane, blink_phase  # noqa: E402

ARGS = None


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


class WineWalk(Walk):
    """The walk in a wine pane. The cursor's place, hidden or not, is read
    from the console itself (the pane's cursor is wine's); the stop screen
    is the one screen whose blinking line must be seen on; the blinking of
    the input-error line is timed the first time it shows."""

    # Escape alone: wine reads Esc and a key in one write as Alt.
    KEY_PAUSE = 0.1

    def __init__(self, pane):
        super().__init__(pane)
        self.blink_mean = None
        self.stop = None

    def expect(self, fixture, last):
        if last:
            self.stop = self.t.wait_screen(fixture, blink="on")
            if self.stop.cursor != (18, 1, True):
                raise AssertionError("stop screen: cursor %r, expected (18, 1, True)" % (self.stop.cursor,))
            return
        self.t.wait_screen(fixture)
        _, cursor = read_fixture(fixture)
        got = self.t.console_cursor()
        if got != cursor:
            raise AssertionError("%s: console cursor %r, expected %r" % (fixture, got, cursor))

    def on_screen(self, step, index):
        if step.screen == "shell_input_error" and self.blink_mean is None:
            # The blinking line goes off and on while the program waits.
            changes = blink_changes(self.t, "shell_input_error", 1.5)
            if len(changes) < 4:
                raise AssertionError("the input-error line does not blink: %d changes in 1.5 s" % len(changes))
            gaps = [b - a for a, b in zip(changes, changes[1:])]
            self.blink_mean = sum(gaps) / len(gaps)
            if not 0.15 < self.blink_mean < 0.35:
                raise AssertionError("one blink phase lasts %.3f s" % self.blink_mean)

    def program_ended(self):
        return self.t.program_status() is not None

    def wait_status(self):
        return self.t.wait_program_end()


class WalkThroughEveryScreenUnderWine(unittest.TestCase):
    def test_walk(self):
        started = time.monotonic()
        with WinePane("wine-walk", *ARGS) as t:
            t.start_program()
            w = WineWalk(t)
            w.run()
            self.assertIsNotNone(w.blink_mean, "the walk shows the input-error screen")
            # Kept: nothing changes after the end.
            time.sleep(0.5)
            self.assertEqual(t.screen().dump(), w.stop.dump())
        print("walk under wine: %d screens, blink phase %.0f ms, %.1f s in all" % (
            len(w.seen), w.blink_mean * 1000, time.monotonic() - started))


if __name__ == "__main__":
    if len(sys.argv) < 5:
        sys.exit("usage: wine_walk.py kaptorina.exe wine-run wine-prefix console_probe.exe")
    ARGS = [os.path.abspath(a) for a in sys.argv[1:5]]
    del sys.argv[1:5]
    unittest.main(verbosity=2)
