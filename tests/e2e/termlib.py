"""Runs the real program in a tmux pane under a small watcher that records
what the terminal was like before and after, for the end-to-end tests of the
terminal layer.

The watcher (a python process, the pane's command) records `stty -g` of the
pane's terminal, starts the program, notes its pid, waits for it, records its
exit status (negative: killed by that signal) and `stty -g` again, all in
result.json. It then stays alive and silent, so that the last screen remains
exactly as the program left it (a dead tmux pane gets a "Pane is dead" line),
until the test lets it write one probe line: 'w' from where the cursor
stands up to two cells past the right edge, which shows whether auto-wrap is on and what colours a shell's output
would get.

    with Tmux("name") as t:
        run = Watched(t, binary)
        run.start()
        ... drive the program ...
        result = run.wait_result()

The tests are unittest cases of TermTest, whose checks go on after a
failure and report each failing one by name; main() runs them.
"""

import atexit
import json
import os
import re
import shlex
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from tmuxlib import Tmux, TmuxError, read_fixture, screen_differences  # noqa: E402,F401


def probe_text(cols):
    """The probe line: two cells longer than the terminal is wide."""
    return "w" * (cols + 2)


_WATCHER = r'''
import json, os, subprocess, sys, time
d, binary, stdin_mode = sys.argv[1], sys.argv[2], sys.argv[3]

def stty():
    with open("/dev/tty") as tty:
        return subprocess.run(["stty", "-g"], stdin=tty, capture_output=True, text=True).stdout.strip()

before = stty()
stdin = None
if stdin_mode.startswith("pipe:"):
    r, w = os.pipe()
    os.write(w, stdin_mode[5:].encode())
    os.close(w)
    stdin = r
closing = int(stdin_mode[7:]) if stdin_mode.startswith("closed:") else None
proc = subprocess.Popen([binary], stdin=stdin,
                        preexec_fn=(lambda: os.close(closing)) if closing is not None else None)
if stdin is not None:
    os.close(stdin)
with open(os.path.join(d, "pid.tmp"), "w") as f:
    f.write(str(proc.pid))
os.rename(os.path.join(d, "pid.tmp"), os.path.join(d, "pid"))
status = proc.wait()
after = stty()
with open(os.path.join(d, "result.tmp"), "w") as f:
    json.dump({"status": status, "before": before, "after": after}, f)
os.rename(os.path.join(d, "result.tmp"), os.path.join(d, "result.json"))
while not os.path.exists(os.path.join(d, "probe")):
    time.sleep(0.02)
sys.stdout.write(sys.argv[4])
sys.stdout.flush()
open(os.path.join(d, "probed"), "w").close()
while True:
    time.sleep(3600)
'''


def scratch_dir():
    """A fresh temporary folder, removed when the test ends."""
    d = tempfile.mkdtemp(prefix="kap-term-")
    atexit.register(shutil.rmtree, d, True)
    return d


def wait_until(pred, timeout, what):
    deadline = time.monotonic() + timeout
    while True:
        v = pred()
        if v:
            return v
        if time.monotonic() > deadline:
            raise TmuxError("timed out waiting for " + what)
        time.sleep(0.02)


class Watched:
    """The program in the pane of t, under the watcher. stdin: None for the
    pane's terminal, or "pipe:TEXT" for a pipe that holds TEXT and is then
    closed; or "closed:N" for the program started without descriptor N (and
    the pane's terminal for the others)."""

    def __init__(self, t, binary, stdin=None):
        self.t = t
        self.binary = os.path.abspath(binary)
        self.stdin = stdin or "tty"
        self.dir = scratch_dir()

    def start(self, env=None):
        script = os.path.join(self.dir, "watcher.py")
        with open(script, "w") as f:
            f.write(_WATCHER)
        cmd = " ".join(shlex.quote(a) for a in
                       [sys.executable, script, self.dir, self.binary, self.stdin,
                        probe_text(self.t.cols)])
        self.t.start("exec " + cmd, env=env)

    def pid(self):
        path = os.path.join(self.dir, "pid")
        wait_until(lambda: os.path.exists(path), 5, "the program's pid")
        with open(path) as f:
            return int(f.read())

    def result(self):
        """The watcher's record once the program has ended, else None."""
        path = os.path.join(self.dir, "result.json")
        if not os.path.exists(path):
            return None
        with open(path) as f:
            return json.load(f)

    def wait_result(self, timeout=10):
        return wait_until(self.result, timeout, "the program to end")

    def probe(self, timeout=5):
        """Lets the watcher write its probe line; returns the screen after."""
        open(os.path.join(self.dir, "probe"), "w").close()
        wait_until(lambda: os.path.exists(os.path.join(self.dir, "probed")), timeout, "the probe line")
        return self.t.wait_for(lambda s: "ww" in s.text(), timeout)


def wrap_flag(t):
    return t.tmux("display-message", "-p", "-t", "main", "#{wrap_flag}").strip() == "1"


def grid_differences(screen, fixture, limit=30, rows=range(25)):
    """The 80 x 25 grid of the screen (or the given 0-based rows of it)
    against a fixture (screen_differences); the cursor is not compared."""
    return screen_differences(screen, fixture, area="grid", rows=rows, cursor=None, limit=limit)


def wait_grid(t, fixture, timeout=5, rows=range(25)):
    """Waits until the pane's grid (or the given 0-based rows of it) equals
    the fixture; returns the screen."""
    return t.wait_screen(fixture, timeout, area="grid", rows=rows, cursor=None)


def outside_grid_blank(screen):
    """The cells beyond column 80 and row 25 that are not blank."""
    bad = []
    for r in range(1, screen.nrows + 1):
        for c in range(1, screen.cols + 1):
            if (r > 25 or c > 80) and screen.cell(r, c)[0] != " ":
                bad.append((r, c, screen.cell(r, c)[0]))
    return bad


def probe_checks(c, screen, at, label):
    """The watcher's probe line after the end, written from the cursor at
    (row, col): in the terminal's default colours (SGR reset), wrapping at
    the right edge onto the next row (auto-wrap on)."""
    row, col = at
    cells = [screen.cell(row, x) for x in range(col, screen.cols + 1)]
    c.equal("".join(x[0] for x in cells), "w" * len(cells), label + ": probe line from %d,%d" % at)
    c.check(all(x[1] is None and x[2] is None and not x[3] for x in cells),
            label + ": output after the end has default colours (SGR reset): %r" % (cells[:2],))
    if row < screen.nrows:
        c.equal(screen.rows[row][:2], "ww", label + ": the probe wrapped onto the next row (auto-wrap on)")


class TermTest(unittest.TestCase):
    """A test case whose checks go on after one fails, so that a scenario
    reports all it found, each failing check by what it checks. BINARY is
    the program, as main() reads it from the command line."""

    BINARY = None

    def check(self, ok, what):
        with self.subTest(what):
            self.assertTrue(ok, what)
        return ok

    def equal(self, got, want, what):
        with self.subTest(what):
            self.assertEqual(got, want, what)
        return got == want


def add_cases(cls, cases, run):
    """A test method of cls for each case, named after its first field (a
    label): test_<label> calls run(self, *case)."""
    for case in cases:
        name = "test_" + re.sub(r"\W+", "_", case[0].lower()).strip("_")
        if hasattr(cls, name):
            raise ValueError("two cases named %r" % case[0])
        setattr(cls, name, lambda self, case=case: run(self, *case))


# The usage line that --help begins with and a wrong argument ends with.
USAGE = "gebruik: kaptorina [--help | --version]\n"


def version():
    """The project's version, from the one place it is set."""
    top = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "CMakeLists.txt")
    with open(top) as f:
        return re.search(r"project\(kaptorina VERSION (\S+)", f.read()).group(1)


def main(doc):
    """The program from the command line, then every test of the calling
    script."""
    if len(sys.argv) < 2:
        sys.exit(doc)
    TermTest.BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main(module="__main__", verbosity=2)

