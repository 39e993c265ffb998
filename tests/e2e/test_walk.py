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
from walkfile import Walk  # noqa: E402

BINARY = None


class TmuxWalk(Walk):
    def on_screen(self, step, index):
        if step.screen == "shell_input_error":
            glyph, _, _, blinking = self.t.screen().cell(1, 1)
            if glyph != "α" or not blinking:
                raise AssertionError("the input-error line does not blink: %r at (1, 1)" % glyph)


def walk_in_tmux(program, name, env, rows=25):
    """The walk with the program in a tmux pane of 80 x rows; returns every
    byte the program wrote. Raises at the first fault."""
    started = time.monotonic()
    with Tmux("walk-" + name, rows=rows) as t:
        t.start(shlex.quote(program), env=env)
        seen = TmuxWalk(t).run()
        out = t.output()
        unknown = t.unknown_sequences()
        if unknown:
            raise AssertionError("sequences the terminal model does not know: %r" % unknown[:10])
    print("walk with %s: %d screens in %.2f s" % (name, len(seen), time.monotonic() - started))
    return out


class WalkThroughEveryScreen(unittest.TestCase):
    def test_walk_in_24_bit_colour(self):
        out = walk_in_tmux(BINARY, "24-bit colour", {"COLORTERM": "truecolor"})
        self.assertIn(b"\x1b[38;2;", out)

    def test_walk_in_a_window_of_80_by_24(self):
        # Row 25 only ever holds blanks: each screen is rows 1 to 24 of its fixture.
        walk_in_tmux(BINARY, "80 x 24", {"COLORTERM": "truecolor"}, rows=24)

    def test_walk_in_16_colours(self):
        out = walk_in_tmux(BINARY, "16 colours", {"TERM": "screen"})
        self.assertNotIn(b"38;2;", out)
        self.assertNotIn(b"48;2;", out)
        self.assertNotIn(b"38;5;", out)

    def test_walk_in_256_colours(self):
        # TERM names 256 colours and COLORTERM is not set, as in xterm.
        out = walk_in_tmux(BINARY, "256 colours", {"TERM": "tmux-256color"})
        self.assertIn(b"\x1b[38;5;203m", out)  # light red, FF5F5F for FF5555
        self.assertNotIn(b"38;2;", out)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: test_walk.py /path/to/kaptorina")
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
