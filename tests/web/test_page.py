"""The page in headless Chromium: the walk through every screen
(tests/fixtures/walk.txt), each screen compared cell by cell with its
fixture in xterm.js's buffer (glyph, colours, blink) with the cursor, the
break, blink and block glyphs drawn, the exit status and the last screen.
The walk and the fixtures are read here, with the readers of the end-to-end
tests, and handed to the browser driver (page_walk.mjs, puppeteer-core).

Usage: python3 test_page.py SITE_DIR NPM_DIR OUT_DIR
  SITE_DIR  the folder with index.html; NPM_DIR  where puppeteer-core is
  installed; OUT_DIR  where the screenshots go.
"""

import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
from tmuxlib import read_fixture  # noqa: E402
from walkfile import read_walk, text_parts  # noqa: E402

BREAK_FIXTURES = ["shell_title", "shell_main_menu", "resistor_menu_green"]


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    site, npm, out = (os.path.abspath(a) for a in sys.argv[1:])
    steps = []
    for s in read_walk():
        step = {"kind": s.kind, "screen": s.screen}
        if s.kind == "key":
            step["key"] = s.key
        elif s.kind == "line":
            step["prompt"] = s.prompt
            step["parts"] = text_parts(s.text)
        steps.append(step)
    names = sorted({s["screen"] for s in steps if s["screen"]} | set(BREAK_FIXTURES))
    fixtures = {}
    for name in names:
        cells, cursor = read_fixture(name)
        fixtures[name] = {"cells": cells, "cursor": cursor}
    os.makedirs(out, exist_ok=True)
    with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as f:
        json.dump({"steps": steps, "fixtures": fixtures}, f)
        data = f.name
    try:
        r = subprocess.run(["node", os.path.join(HERE, "page_walk.mjs"), site, npm, out, data], timeout=240)
    finally:
        os.unlink(data)
    sys.exit(r.returncode)


if __name__ == "__main__":
    main()
