"""kaptorina.exe asked what it is, under wine: --help and --version answer
on standard output with status 0, an unknown argument gets its line and the
usage line on standard error with status 2; none of them takes over the
console.

    python3 wine_arguments.py kaptorina.exe wine-run PREFIX console_probe.exe
"""

import os
import subprocess
import sys
import unittest

from termlib import USAGE, version
from winelib import end_wineserver, prepare_prefix

CASES = [
    # label, arguments, status, standard output, standard error (None: not compared)
    ("version", ["--version"], 0, "kaptorina %s\n" % version(), ""),
    ("help", ["--help"], 0, None, ""),
    ("unknown argument", ["--versie"], 2, "", "kaptorina: onbekend argument '--versie'\n" + USAGE),
]


class ArgumentsUnderWine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        prepare_prefix(WINE_RUN, PREFIX)

    @classmethod
    def tearDownClass(cls):
        end_wineserver(PREFIX)

    def test_each_start(self):
        for label, args, status, out, err in CASES:
            with self.subTest(label):
                p = subprocess.run([WINE_RUN, PREFIX, EXE] + args, stdin=subprocess.DEVNULL, capture_output=True,
                                   timeout=120)
                # A Windows program's text output ends its lines with CR LF.
                got_out = p.stdout.decode(errors="replace").replace("\r\n", "\n")
                got_err = p.stderr.decode(errors="replace").replace("\r\n", "\n")
                self.assertEqual(p.returncode, status, "exit status")
                if out is None:
                    self.assertTrue(got_out.startswith(USAGE) and "--version" in got_out,
                                    "a short usage on standard output, got %r" % got_out)
                else:
                    self.assertEqual(got_out, out, "standard output")
                self.assertEqual(got_err, err, "standard error")


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    EXE, WINE_RUN, PREFIX = (os.path.abspath(a) for a in sys.argv[1:4])
    del sys.argv[1:]
    unittest.main(verbosity=2)
