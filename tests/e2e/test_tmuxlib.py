"""The screen reading of tmuxlib, which every end-to-end test trusts: colours
in both SGR forms, the background of erased cells, and a fixture comparison
that sees each kind of difference (and ignores the foreground of blanks).

Usage: python3 test_tmuxlib.py /path/to/kaptorina
"""

import os
import shlex
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import FIXTURE_DIR, Tmux  # noqa: E402

BINARY = None


def printf_cmd(text):
    return "printf %s; sleep 30" % shlex.quote(text.replace("\\", "\\\\").replace("%", "%%"))


class ColoursAndCells(unittest.TestCase):
    def test_sgr_forms_map_to_pc_colours(self):
        # One glyph per case, each after a reset.
        cases = [
            # (sgr, glyph, (fg, bg, blink))
            ("31", "a", (4, None, False)),        # ANSI red is PC 4
            ("34", "b", (1, None, False)),        # ANSI blue is PC 1
            ("33", "c", (6, None, False)),        # ANSI yellow is PC 6, brown
            ("96;44", "d", (11, 1, False)),
            ("93;5", "e", (14, None, True)),
            ("38;2;170;85;0", "f", (6, None, False)),
            ("38;2;255;85;85;48;2;0;0;170", "g", (12, 1, False)),
            ("38;2;1;2;3", "h", ("#010203", None, False)),
            ("5;38;2;255;255;85", "i", (14, None, True)),
            ("0", "j", (None, None, False)),
        ]
        text = "".join("\x1b[0m\x1b[%sm%s" % (sgr, glyph) for sgr, glyph, _ in cases)
        with Tmux("lib-sgr") as t:
            t.start(printf_cmd(text))
            s = t.wait_for("abcdefghij")
            for col, (sgr, glyph, want) in enumerate(cases, start=1):
                with self.subTest(sgr=sgr):
                    self.assertEqual(s.cell(1, col), (glyph,) + want)

    def test_erased_cells_keep_the_background_of_the_erase(self):
        # Row 1 erased in blue, then row 3 in red from column 5 on; tmux does
        # not report any of these cells, the recording does.
        text = "\x1b[44m\x1b[2J\x1b[1;1H\x1b[97mx\x1b[3;5H\x1b[41m\x1b[K\x1b[5;1H\x1b[42m\x1b[3X"
        with Tmux("lib-erase") as t:
            t.start(printf_cmd(text))
            s = t.wait_for(lambda s: s.cell(5, 1)[2] == 2)
            self.assertEqual(s.cell(1, 1), ("x", 15, 1, False))
            self.assertEqual(s.cell(1, 80)[2], 1)
            self.assertEqual(s.cell(3, 4)[2], 1)
            self.assertEqual(s.cell(3, 5)[2], 4)
            self.assertEqual(s.cell(3, 80)[2], 4)
            self.assertEqual([s.cell(5, c)[2] for c in range(1, 6)], [2, 2, 2, 1, 1])
            self.assertEqual(t.unknown_sequences(), [])


def mutated(fixture_text, row, col, glyph=None, attr=None, cursor=None):
    """The fixture with one cell (1-based) or the cursor line changed."""
    lines = fixture_text.split("\n")
    if glyph is not None:
        body = list(lines[row - 1][1:-1])
        body[col - 1] = glyph
        lines[row - 1] = "|" + "".join(body) + "|"
    if attr is not None:
        assert "{" not in lines[25 + row - 1]
        body = list(lines[25 + row - 1])
        body[col - 1] = attr
        lines[25 + row - 1] = "".join(body)
    if cursor is not None:
        lines[50] = cursor
    return "\n".join(lines)


class FixtureComparison(unittest.TestCase):
    def test_each_kind_of_difference_is_reported(self):
        with open(os.path.join(FIXTURE_DIR, "shell_title.txt"), encoding="utf-8") as f:
            title = f.read()
        # (what, change, expected report line or "" for no difference)
        cases = [
            ("glyph", dict(row=6, col=6, glyph="X"), "at (6, 6) expected 'X' 0C got 'K' 0C"),
            ("foreground of a glyph", dict(row=1, col=1, attr="G"), "at (1, 1) expected '█' 0A got '█' 0C"),
            ("blink of a glyph", dict(row=16, col=5, attr="r"), "at (16, 5) expected 'D' 8C got 'D' 0C"),
            ("background of a written blank", dict(row=2, col=1, attr="{4C}"), "at (2, 1) expected ' ' 4C got ' ' 0"),
            ("background of an erased blank", dict(row=25, col=80, attr="{1C}"), "at (25, 80) expected ' ' 1C got ' ' 0"),
            ("foreground of a blank is not seen", dict(row=2, col=1, attr="G"), ""),
            ("blink of a blank is not seen", dict(row=25, col=80, attr="r"), ""),
            ("cursor shown", dict(row=1, col=1, cursor="cursor 16 29 visible"),
             "expected cursor 16 29 visible, got"),
        ]
        with Tmux("lib-compare") as t, tempfile.TemporaryDirectory() as tmp:
            t.start(shlex.quote(BINARY))
            screen = t.wait_fixture("shell_title")
            for what, change, report in cases:
                with self.subTest(what):
                    path = os.path.join(tmp, "changed.txt")
                    with open(path, "w", encoding="utf-8") as f:
                        f.write(mutated(title, **change))
                    diff = screen.compare_fixture(path)
                    if report:
                        self.assertTrue(diff.startswith(report), diff)
                        self.assertEqual(len(diff.split("\n")), 1, diff)
                    else:
                        self.assertEqual(diff, "")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: test_tmuxlib.py /path/to/kaptorina")
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
