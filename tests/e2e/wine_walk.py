"""kaptorina.exe under wine, in tmux at 80 x 25: the same walk through every
menu, screen, calculation and error recovery as the Unix build's
(tests/fixtures/walk.txt), each screen compared cell by cell with the same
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
from tmuxlib import read_fixture  # noqa: E402
from walkfile import read_walk, text_parts  # noqa: E402
from winelib import WinePane, blink_phase  # noqa: E402

ARGS = None


class WineWalk:
    """The steps of tests/fixtures/walk.txt in a wine pane. Each named
    screen is compared with its fixture, and the cursor's place, hidden or
    not, is read from the console itself (the pane's cursor is wine's)."""

    def __init__(self, pane):
        self.t = pane
        self.seen = []

    def expect(self, fixture):
        self.t.wait_screen(fixture)
        _, cursor = read_fixture(fixture)
        got = self.t.console_cursor()
        if got != cursor:
            raise AssertionError("%s: console cursor %r, expected %r" % (fixture, got, cursor))
        self.seen.append(fixture)

    def step(self, step):
        if step.kind == "key":
            self.t.send(step.key)
        elif step.kind == "line":
            self.t.wait_for(step.prompt.rstrip())
            for part in text_parts(step.text):
                if part.startswith("<"):
                    # Escape alone: wine reads Esc and a key in one write as Alt.
                    self.t.send(part[1:-1])
                    time.sleep(0.1)
                else:
                    self.t.type(part)
            self.t.send("Enter")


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
        steps = read_walk()
        self.assertEqual(steps[-1].screen, "shell_stop")
        mean = None
        with WinePane("wine-walk", *ARGS) as t:
            t.start_program()
            w = WineWalk(t)
            for i, step in enumerate(steps):
                last = i == len(steps) - 1
                w.step(step)
                if last:
                    self.assertEqual(t.wait_program_end(), 0)
                    break
                if step.screen:
                    w.expect(step.screen)
                    self.assertIsNone(t.program_status(), "the program ended at %s, step %d" % (step.screen, i))
                if step.screen == "shell_input_error" and mean is None:
                    # The blinking line goes off and on while the program waits.
                    changes = blink_changes(t, "shell_input_error", 1.5)
                    self.assertGreaterEqual(len(changes), 4, "the input-error line blinks")
                    gaps = [b - a for a, b in zip(changes, changes[1:])]
                    mean = sum(gaps) / len(gaps)
                    self.assertTrue(0.15 < mean < 0.35, "one blink phase lasts %.3f s" % mean)
            self.assertIsNotNone(mean, "the walk shows the input-error screen")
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
