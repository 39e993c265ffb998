"""The WebAssembly module under node's node:wasi, in tmux at 80 x 25: the
walk through every screen (tests/fixtures/walk.txt) with each screen
compared with its fixture, as the native program's end-to-end walk does, and
every byte written over the walk equal to the native program's, in 24-bit
and in 16 colours.

Usage: python3 test_wasi_walk.py /path/to/native/kaptorina /path/to/kaptorina-node
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import test_walk  # noqa: E402

NATIVE = None
WASI = None


def first_difference(a, b):
    n = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
    return "byte %d of %d / %d: native %r, wasm %r" % (n, len(a), len(b), a[max(0, n - 40):n + 40],
                                                       b[max(0, n - 40):n + 40])


class SameBytesAsTheNativeProgram(unittest.TestCase):
    def walk(self, program, colours, env):
        return test_walk.walk_in_tmux(program, "%s %s" % (colours, os.path.basename(program)), env)

    def compare(self, colours, env):
        native = self.walk(NATIVE, colours, env)
        wasm = self.walk(WASI, colours, env)
        self.assertTrue(native)
        if native != wasm:
            self.fail("the module's output differs from the native program's at " + first_difference(native, wasm))

    def test_walk_in_24_bit_colour(self):
        self.compare("24-bit colour", {"COLORTERM": "truecolor"})

    def test_walk_in_256_colours(self):
        self.compare("256 colours", {"TERM": "tmux-256color"})

    def test_walk_in_16_colours(self):
        self.compare("16 colours", {"TERM": "screen"})


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: test_wasi_walk.py NATIVE_PROGRAM NODE_PROGRAM")
    NATIVE = os.path.abspath(sys.argv.pop(1))
    WASI = os.path.abspath(sys.argv.pop(1))
    if not os.access(NATIVE, os.X_OK):
        sys.exit("no native program at %s: build the dev preset first (make build)" % NATIVE)
    unittest.main(verbosity=2)
