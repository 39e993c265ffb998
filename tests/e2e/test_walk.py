"""The walk through every screen (tests/fixtures/walk.txt) with the real
program in tmux: each screen the walk names compared cell by cell (glyph,
colours, blink, cursor) with its fixture, each prompt and the echo of every
typed part checked as it is typed, the program alive after every screen but
the last, and the stop screen with exit status 0 at the end. It runs with
24-bit colour (COLORTERM=truecolor), with 256 colours (TERM names them),
with the 16 ANSI colours, and in a window of 80 x 24, which shows rows 1 to
24 of every screen.

Usage: python3 test_walk.py /path/to/kaptorina
"""

import os
import shlex
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import Tmux  # noqa: E402
from walkfile import read_walk, text_parts  # noqa: E402

BINARY = None

class Walk:
    def __init__(self, tmux):
        self.t = tmux
        self.seen = []
        self.row = 0

    def expect(self, fixture):
        self.t.wait_fixture(fixture, timeout=5)
        self.seen.append(fixture)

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
        for part in text_parts(typed):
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

    def step(self, step):
        """Presses the key of a key step, or answers the prompt of a line
        step (below the prompts answered since the last key)."""
        if step.kind == "key":
            self.t.send(step.key)
            self.row = 0
        elif step.kind == "line":
            self.row = self.enter(step.prompt, step.text, self.row)


class WalkThroughEveryScreen(unittest.TestCase):
    def walk(self, colours, env, rows=25):
        started = time.monotonic()
        with Tmux("walk-" + colours, rows=rows) as t:
            t.start(shlex.quote(BINARY), env=env)
            w = Walk(t)
            steps = read_walk()
            for i, step in enumerate(steps):
                last = i == len(steps) - 1
                w.step(step)
                if last:
                    self.assertEqual(t.wait_exit(timeout=5), 0)
                if step.screen:
                    w.expect(step.screen)
                if step.screen == "shell_input_error":
                    blinking = t.screen().cell(1, 1)
                    self.assertEqual(blinking[0], "α")
                    self.assertTrue(blinking[3], "the input-error line blinks")
                if step.screen and not last:
                    self.assertFalse(t.pane_dead(), "the program ended at %s, step %d of the walk" % (step.screen, i))
            self.assertEqual(steps[-1].screen, "shell_stop")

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
