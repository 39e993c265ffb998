"""The page in headless Chromium: the walk through every screen
(tests/fixtures/walk.txt), each screen compared cell by cell with its
fixture in xterm.js's buffer (glyph, colours, blink) with the cursor, the
break, blink and block glyphs drawn, the exit status and the last screen.
The walk and the fixtures are read here, with the readers of the end-to-end
tests (walkfile.steps_as_data, tmuxlib.read_fixture), and handed to the
browser driver (page_walk.mjs, puppeteer-core).

Usage: python3 test_page.py SITE_DIR NPM_DIR OUT_DIR
  SITE_DIR  the folder with index.html; NPM_DIR  where puppeteer-core is
  installed; OUT_DIR  where the screenshots go.
"""

import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
from tmuxlib import read_fixture  # noqa: E402
from walkfile import steps_as_data  # noqa: E402

BREAK_FIXTURES = ["shell_title", "shell_main_menu", "resistor_menu_green"]
SITE = NPM = OUT = None


def walk_data():
    """The steps and every fixture the browser driver compares with."""
    steps = steps_as_data()
    names = sorted({s["screen"] for s in steps if s["screen"]} | set(BREAK_FIXTURES))
    fixtures = {}
    for name in names:
        cells, cursor = read_fixture(name)
        fixtures[name] = {"cells": cells, "cursor": cursor}
    return {"steps": steps, "fixtures": fixtures}


class PageInChromium(unittest.TestCase):
    def test_walk_break_and_glyphs_in_the_page(self):
        os.makedirs(OUT, exist_ok=True)
        with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as f:
            json.dump(walk_data(), f)
            data = f.name
        try:
            r = subprocess.run(["node", os.path.join(HERE, "page_walk.mjs"), SITE, NPM, OUT, data], timeout=240)
        finally:
            os.unlink(data)
        self.assertEqual(r.returncode, 0, "the browser driver (page_walk.mjs) reported faults, printed above")


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    SITE, NPM, OUT = (os.path.abspath(a) for a in sys.argv[1:4])
    del sys.argv[1:4]
    unittest.main(verbosity=2)
