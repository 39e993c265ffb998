"""The screen reading of tmuxlib, which every end-to-end test trusts: colours
in both SGR forms, the background of erased cells, and a fixture comparison
that sees each kind of difference (and ignores the foreground of blanks),
in each of the ways the tests compare: the whole pane or the 80 x 25 grid,
some rows, the cursor exact, while shown or not at all, and a console under
wine, with its default colours and its blinking by glyphs going off and on.

Usage: python3 test_tmuxlib.py /path/to/kaptorina
"""

import os
import shlex
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import FIXTURE_DIR, Tmux, read_fixture, screen_differences  # noqa: E402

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


class FakeScreen:
    """A screen as a pane gives it, made from a fixture's cells."""

    def __init__(self, fixture, cols=80, rows=25, console=False):
        cells, self.cursor = read_fixture(fixture)
        self.cols, self.nrows = cols, rows
        self.cells = [[(" ", None, None, False)] * cols for _ in range(rows)]
        for r, row in enumerate(cells):
            for c, (g, fg, bg, bl) in enumerate(row):
                if console:  # light grey on black is the pane's default; no blink attribute
                    fg, bg, bl = (None if fg == 7 else fg), (None if bg == 0 else bg), False
                self.cells[r][c] = (g, fg, bg, bl)

    def cell(self, r, c):
        return self.cells[r - 1][c - 1]


class ScreenDifferences(unittest.TestCase):
    def test_the_ways_of_comparing(self):
        def blinking_off(s, count=None):
            """The first count blinking glyphs of the input-error screen off (all by default)."""
            cells, _ = read_fixture("shell_input_error")
            blinking = [(r, c) for r in range(25) for c in range(80) if cells[r][c][3] and cells[r][c][0] != " "]
            for r, c in blinking[:count]:
                s.cells[r][c] = (" ", None, None, False)
            return s

        def changed(s, r, c, cell):
            s.cells[r - 1][c - 1] = cell
            return s

        def moved(s, cursor):
            s.cursor = cursor
            return s

        error = "shell_input_error"
        # (what, screen, fixture, how, first line of the report or "" for none)
        cases = [
            ("the fixture itself", FakeScreen("shell_title"), "shell_title", {}, ""),
            ("a glyph on row 10", changed(FakeScreen("shell_title"), 10, 1, ("x", 12, 0, False)), "shell_title",
             {}, "at (10, 1) expected"),
            ("a glyph on row 10, rows 1 to 6 compared", changed(FakeScreen("shell_title"), 10, 1, ("x", 12, 0, False)),
             "shell_title", {"rows": range(6)}, ""),
            ("a glyph beyond the grid, the pane compared", changed(FakeScreen("shell_title", 100, 30), 27, 90,
                                                                   ("x", None, None, False)),
             "shell_title", {}, "at (1, 81) expected"),
            ("a glyph beyond the grid, the grid compared", changed(FakeScreen("shell_title", 100, 30), 27, 90,
                                                                   ("x", None, None, False)),
             "shell_title", {"area": "grid"}, ""),
            ("the cursor's place while hidden, exact", moved(FakeScreen("shell_title"), (1, 1, False)), "shell_title",
             {}, "expected cursor 17 1 hidden, got 1 1 hidden"),
            ("the cursor's place while hidden, shown", moved(FakeScreen("shell_title"), (1, 1, False)), "shell_title",
             {"cursor": "shown"}, ""),
            ("the cursor's visibility, shown", moved(FakeScreen("shell_title"), (17, 1, True)), "shell_title",
             {"cursor": "shown"}, "expected cursor 17 1 hidden, got 17 1 visible"),
            ("the cursor not compared", moved(FakeScreen("shell_title"), (17, 1, True)), "shell_title",
             {"cursor": None}, ""),
            ("a console's default colours", FakeScreen(error, console=True), error, {"console": True}, ""),
            ("default colours outside a console", FakeScreen(error, console=True), error, {}, "at (1, 1) expected"),
            ("a console's blinking glyphs off", blinking_off(FakeScreen(error, console=True)), error,
             {"console": True}, ""),
            ("a console's blinking glyphs off, on expected", blinking_off(FakeScreen(error, console=True)), error,
             {"console": True, "blink": "on"}, "blinking glyphs are off, expected them shown"),
            ("a console's blinking glyphs in both phases", blinking_off(FakeScreen(error, console=True), 5), error,
             {"console": True}, "blinking cells in both phases at once"),
            ("a blink attribute in a console", changed(FakeScreen(error, console=True), 1, 1, ("α", 14, None, True)),
             error, {"console": True}, "at (1, 1) expected"),
        ]
        for what, screen, fixture, how, report in cases:
            with self.subTest(what):
                diff = screen_differences(screen, fixture, **how)
                if report:
                    self.assertTrue(diff and diff[0].startswith(report), diff)
                else:
                    self.assertEqual(diff, [])


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: test_tmuxlib.py /path/to/kaptorina")
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
