"""The README and the pages of docs/: every relative link and image names a
file of the tree, every #anchor a heading of the page it points to, and
every page of docs/ is linked from the README.

    python3 test_links.py SOURCE_DIR
"""

import glob
import os
import re
import sys
import unittest

ROOT = os.path.realpath(sys.argv[1])

# [text](target) and ![alt](target); a target ends at the first space or ).
LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
FENCE = re.compile(r"^(```|~~~)")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")


def prose_lines(path):
    """The lines of a Markdown file outside fenced and indented code."""
    inside = False
    with open(path, encoding="utf-8") as f:
        for line in f:
            if FENCE.match(line):
                inside = not inside
            elif not inside and not line.startswith("    "):
                yield line


def anchors(path):
    """The anchors of a page's headings, made as the usual renderers make
    them: lower case, punctuation dropped, spaces as hyphens, a repeated one
    numbered."""
    seen = {}
    for line in prose_lines(path):
        m = HEADING.match(line)
        if not m:
            continue
        text = re.sub(r"`([^`]*)`", r"\1", m.group(2)).lower()
        slug = re.sub(r"[^\w\- ]", "", text).replace(" ", "-")
        n = seen.get(slug, 0)
        seen[slug] = n + 1
        yield slug if n == 0 else "%s-%d" % (slug, n)


def pages():
    return [os.path.join(ROOT, "README.md")] + sorted(glob.glob(os.path.join(ROOT, "docs", "*.md")))


def links(path):
    for line in prose_lines(path):
        for target in LINK.findall(line):
            yield target


class Links(unittest.TestCase):
    def test_the_pattern_finds_links(self):
        found = list(links(os.path.join(ROOT, "README.md")))
        self.assertIn("docs/architecture.md", found)
        self.assertTrue(any(t.endswith(".png") for t in found), "the README's screenshot")

    def test_every_link_resolves(self):
        broken = []
        for page in pages():
            for target in links(page):
                if re.match(r"^[a-z][a-z0-9+.-]*:", target):  # http:, mailto: ...: not in the tree
                    continue
                name, _, anchor = target.partition("#")
                file = os.path.realpath(os.path.join(os.path.dirname(page), name)) if name else page
                where = "%s: %s" % (os.path.relpath(page, ROOT), target)
                if not (file == ROOT or file.startswith(ROOT + os.sep)) or not os.path.exists(file):
                    broken.append(where + " (no such file in the tree)")
                elif anchor and (not file.endswith(".md") or anchor not in set(anchors(file))):
                    broken.append(where + " (no such heading)")
        self.assertEqual(broken, [])

    def test_every_page_of_docs_is_linked_from_the_readme(self):
        readme = os.path.join(ROOT, "README.md")
        linked = {os.path.realpath(os.path.join(ROOT, t.partition("#")[0])) for t in links(readme)}
        unlinked = [os.path.relpath(p, ROOT) for p in pages()[1:] if os.path.realpath(p) not in linked]
        self.assertEqual(unlinked, [])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
