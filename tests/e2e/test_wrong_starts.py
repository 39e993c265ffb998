"""The real program started wrongly, and asked what it is: --help and
--version answer on standard output; an unknown argument, a screen that
would go elsewhere than the keys' terminal, and TERM=dumb on a terminal
each get one line on standard error and touch nothing. Started with no
arguments on a terminal, or with both keys and screen redirected, it runs
as always.

    python3 test_wrong_starts.py /path/to/kaptorina
"""

import fcntl
import os
import select
import struct
import subprocess
import tempfile
import termios
import time

from termlib import USAGE, TermTest, main, version


def answers(c, binary):
    """No terminal is needed to ask: output and errors in pipes."""
    cases = [
        # arguments, status, standard output, standard error
        (["--version"], 0, "kaptorina %s\n" % version(), ""),
        (["--help"], 0, None, ""),
        (["--frobnicate"], 2, "", "kaptorina: onbekend argument '--frobnicate'\n" + USAGE),
        (["--help", "-x"], 2, "", "kaptorina: onbekend argument '-x'\n" + USAGE),
        (["\x1b]0;gotcha\x07"], 2, "", "kaptorina: onbekend argument '\\x1b]0;gotcha\\x07'\n" + USAGE),
    ]
    for args, status, out, err in cases:
        label = "kaptorina " + " ".join(repr(a) for a in args)
        p = subprocess.run([binary] + args, stdin=subprocess.DEVNULL, capture_output=True, timeout=20)
        c.equal(p.returncode, status, label + ": exit status")
        if out is not None:
            c.equal(p.stdout.decode(), out, label + ": standard output")
        c.equal(p.stderr.decode(), err, label + ": standard error")
    p = subprocess.run([binary, "--help"], stdin=subprocess.DEVNULL, capture_output=True, timeout=20)
    text = p.stdout.decode()
    c.check(text.startswith(USAGE) and "--version" in text and text.count("\n") < 15,
            "--help: a short usage, got %r" % text)
    with open("/dev/full", "w") as full:
        p = subprocess.run([binary, "--version"], stdout=full, stderr=subprocess.PIPE, timeout=20)
    c.equal(p.returncode, 1, "--version into /dev/full: no success")
    c.check(p.stderr.decode().count("\n") == 1, "--version into /dev/full: one line, got %r" % p.stderr)


class Pty:
    def __init__(self):
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.before = termios.tcgetattr(self.slave)
        self.out = b""

    def pump(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            r, _, _ = select.select([self.master], [], [], 0.02)
            if r:
                self.out += os.read(self.master, 65536)

    def wait_for(self, text, timeout=10):
        end = time.monotonic() + timeout
        while text.encode() not in self.out and time.monotonic() < end:
            self.pump(0.02)
        return text.encode() in self.out

    def close(self):
        os.close(self.master)
        os.close(self.slave)


def env_with(**changes):
    env = dict(os.environ)
    for k, v in changes.items():
        if v is None:
            env.pop(k, None)
        else:
            env[k] = v
    return env


def refused_on_a_terminal(c, binary):
    """Keys from a terminal: the screen into a file, or to a terminal that
    TERM says is dumb. One line, status 1, nothing written anywhere else and
    the terminal's modes untouched."""
    for label, into_file, term in [("standard output into a file", True, "xterm-256color"),
                                   ("TERM=dumb", False, "dumb")]:
        pty = Pty()
        with tempfile.TemporaryFile() as f:
            out = f.fileno() if into_file else pty.slave
            p = subprocess.Popen([binary], stdin=pty.slave, stdout=out, stderr=subprocess.PIPE,
                                 env=env_with(TERM=term), start_new_session=True)
            try:
                _, err = p.communicate(timeout=20)
            except subprocess.TimeoutExpired:
                p.kill()
                p.communicate()
                c.check(False, label + ": the program ran")
                pty.close()
                continue
            pty.pump(0.1)
            f.seek(0)
            written = f.read()
        message = err.decode(errors="replace")
        c.equal(p.returncode, 1, label + ": exit status")
        c.check(message.startswith("kaptorina: ") and message.count("\n") == 1 and message.endswith("\n"),
                label + ": one line on standard error, got %r" % message)
        c.equal(written, b"", label + ": nothing written to the file")
        c.equal(pty.out, b"", label + ": nothing written to the terminal")
        c.equal(termios.tcgetattr(pty.slave), pty.before, label + ": terminal modes untouched")
        pty.close()


def runs_as_always(c, binary):
    """No arguments on a terminal, TERM unset or set: the title screen, and
    the run ends as always. Both redirected: the keys are read and the
    screen written as today."""
    for label, term in [("TERM unset", None), ("TERM=xterm", "xterm")]:
        pty = Pty()
        p = subprocess.Popen([binary], stdin=pty.slave, stdout=pty.slave, stderr=subprocess.PIPE,
                             env=env_with(TERM=term), start_new_session=True)
        try:
            c.check(pty.wait_for("Druk op een toets"), label + ": the title screen")
            os.write(pty.master, b"x")
            c.check(pty.wait_for("H O O F D M E N U"), label + ": the main menu")
            os.write(pty.master, b"9")
            c.check(pty.wait_for("PROGRAMMA GESTOPT"), label + ": the stop screen")
            _, err = p.communicate(timeout=10)
            c.equal(p.returncode, 0, label + ": exit status")
            c.equal(err, b"", label + ": nothing on standard error")
            c.equal(termios.tcgetattr(pty.slave), pty.before, label + ": terminal modes as found")
        finally:
            if p.poll() is None:
                p.kill()
                p.wait()
            pty.close()
    for term in ("dumb", "xterm"):
        label = "both redirected, TERM=%s" % term
        p = subprocess.run([binary], input=b"xy9", capture_output=True, env=env_with(TERM=term), timeout=20)
        c.equal(p.returncode, 0, label + ": exit status")
        c.check("PROGRAMMA GESTOPT" in p.stdout.decode(errors="replace"), label + ": the stop screen written")
        c.equal(p.stderr, b"", label + ": nothing on standard error")


class WrongStarts(TermTest):
    def test_help_version_and_unknown_arguments(self):
        answers(self, self.BINARY)

    def test_refused_on_a_terminal(self):
        refused_on_a_terminal(self, self.BINARY)

    def test_runs_as_always(self):
        runs_as_always(self, self.BINARY)


if __name__ == "__main__":
    main(__doc__)
