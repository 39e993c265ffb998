"""The manual page: it renders without a warning under groff and lints clean
under mandoc, carries the project's version, and every screen text it quotes
is one that the program really shows.

    python3 test_manual.py MAN_PAGE VERSION FIXTURE_DIR
"""

import glob
import os
import re
import subprocess
import sys
import unittest

PAGE, VERSION, FIXTURES = sys.argv[1:4]

# Screen texts stand in the page as \(lq\fB...\fR\(rq.
SCREEN_TEXT = re.compile(r"\\\(lq\\fB(.*?)\\fR\\\(rq")
ESCAPES = [("\\%", ""), ("\\ ", " "), ("\\~", " "), ("\\-", "-"), ("\\&", "")]


def screen_rows():
    """The text rows of every screen dump in the fixtures: |...| lines."""
    rows = []
    for path in glob.glob(os.path.join(FIXTURES, "*.txt")):
        with open(path, encoding="utf-8") as f:
            rows += [line[1:-2] for line in f if line.startswith("|") and line.endswith("|\n")]
    return rows


class Manual(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(PAGE, encoding="utf-8") as f:
            cls.source = f.read()

    def test_groff_renders_without_warnings(self):
        p = subprocess.run(["groff", "-man", "-ww", "-z", PAGE], capture_output=True, text=True)
        self.assertEqual((p.returncode, p.stderr), (0, ""))

    def test_mandoc_lints_clean(self):
        p = subprocess.run(["mandoc", "-T", "lint", "-W", "all", PAGE], capture_output=True, text=True)
        self.assertEqual((p.returncode, p.stdout + p.stderr), (0, ""))

    def test_title_line_carries_the_version(self):
        title = next(line for line in self.source.splitlines() if line.startswith(".TH "))
        self.assertRegex(title, r'^\.TH KAPTORINA 1 \S+ "kaptorina %s"' % re.escape(VERSION))
        self.assertNotIn("@", self.source, "a placeholder left unconfigured")

    def test_quoted_screen_texts_are_on_the_screens(self):
        quoted = set()
        for raw in SCREEN_TEXT.findall(self.source):
            for escape, plain in ESCAPES:
                raw = raw.replace(escape, plain)
            self.assertNotIn("\\", raw, "an escape this test does not know")
            quoted.add(raw)
        self.assertIn("FOUTE INVOER......PROBEER OPNIEUW", quoted)  # the pattern finds the texts
        rows = screen_rows()
        missing = sorted(t for t in quoted if not any(t in row for row in rows))
        self.assertEqual(missing, [], "quoted in the manual page but shown on no screen")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
