"""Failures of the terminal, met by the real program on a bare
pseudo-terminal: each ends the run with the terminal as found, one line on
standard error and status 1, and the ends that are no failure (the end of
the keys, a hang-up) stay what they are. System calls are made to fail by
strace's fault injection; the call to fail is found by a first run that
only traces.

    python3 test_failures.py /path/to/kaptorina
"""

import fcntl
import os
import platform
import re
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import termios
import time

from termlib import TermTest, add_cases, main

TITLE = "Druk op een toets"
MAIN_MENU = "H O O F D M E N U"
STOPPED = "PROGRAMMA GESTOPT"

SETTING = "kaptorina: het instellen van de terminal mislukt: "
RESTORING = "kaptorina: het terugzetten van de terminal mislukt: "
READING = "kaptorina: het lezen van de toetsen mislukt: "
OUTPUT = "kaptorina: de uitvoer naar de terminal mislukt: "


class Run:
    """The program with its keys and screen on a pseudo-terminal (unless
    stdin or stdout say otherwise), standard error in a pipe. The terminal is
    not the program's controlling terminal: nothing sends it SIGHUP."""

    def __init__(self, argv, stdin=None, stdout=None, env=None, controlling=False):
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.before = termios.tcgetattr(self.slave)
        # A shell's standard error is its terminal.
        err_r, err_w = os.pipe() if not controlling else (None, self.slave)
        # A terminal type that can show the screen, whatever the test runs in.
        env = dict(os.environ, TERM="xterm-256color") if env is None else env
        self.proc = subprocess.Popen(argv, stdin=self.slave if stdin is None else stdin,
                                     stdout=self.slave if stdout is None else stdout, stderr=err_w,
                                     start_new_session=True, env=env,
                                     preexec_fn=(lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0)) if controlling else None)
        if not controlling:
            os.close(err_w)
        self.err_fd = err_r
        self.out = b""
        self.err = b""
        self.status = None

    def pump(self, seconds):
        """Reads the screen's bytes and standard error for that long."""
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            fds = [fd for fd in (self.master, self.err_fd) if fd is not None]
            r, _, _ = select.select(fds, [], [], max(left, 0))
            for fd in r:
                try:
                    data = os.read(fd, 65536)
                except OSError:
                    data = b""
                if fd == self.master:
                    self.out += data
                elif data:
                    self.err += data
                else:
                    os.close(self.err_fd)
                    self.err_fd = None
            if left <= 0 and not r:
                return

    def text(self):
        return self.out.decode("utf-8", errors="replace")

    def wait_for(self, text, timeout=10, since=0):
        """Waits until the text is on the screen's bytes from `since` on."""
        end = time.monotonic() + timeout
        want = text.encode()
        while want not in self.out[since:]:
            if time.monotonic() > end or self.proc.poll() is not None:
                self.pump(0.1)
                return want in self.out[since:]
            self.pump(0.02)
        return True

    def type(self, keys):
        os.write(self.master, keys)

    def wait(self, timeout=10):
        end = time.monotonic() + timeout
        while self.proc.poll() is None and time.monotonic() < end:
            self.pump(0.02)
        if self.proc.poll() is None:
            self.proc.kill()
        self.status = self.proc.wait()
        self.pump(0.1)
        return self.status

    def modes_as_found(self):
        return termios.tcgetattr(self.slave) == self.before

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if getattr(self, "log", None):
            shutil.rmtree(os.path.dirname(self.log), True)
        for fd in (self.master, self.slave, self.err_fd):
            if fd is not None:
                try:
                    os.close(fd)
                except OSError:
                    pass


def stderr_line(c, run, prefix, label):
    message = run.err.decode(errors="replace")
    c.check(message.startswith(prefix) and message.count("\n") == 1 and message.endswith("\n"),
            label + ": one line on standard error beginning %r, got %r" % (prefix, message))


def restored_screen(c, run, label):
    """The bytes that hand the screen back close the output: colours reset,
    cursor shown, auto-wrap on."""
    tail = run.out[-64:]
    c.check(b"\x1b[?7h" in tail and b"\x1b[?25h" in tail and b"\x1b[0m" in tail,
            label + ": the screen handed back at the end, got %r" % tail)


# -- strace --------------------------------------------------------------

def emulated(binary):
    """Why strace cannot watch this program's own system calls, or None: a
    program started through a wrapper (qemu-user runs the cross build) or
    built for another machine shows strace the emulator's calls."""
    with open(binary, "rb") as f:
        head = f.read(20)
    if head.startswith(b"#!"):
        return "the program runs through a wrapper (an emulator such as qemu-user)"
    if head[:4] != b"\x7fELF":
        return "the program is no ELF file"
    machine = struct.unpack("<H", head[18:20])[0]
    host = {"x86_64": 62, "aarch64": 183, "i686": 3, "i386": 3, "armv7l": 40, "riscv64": 243}.get(platform.machine())
    if host is not None and machine != host:
        return "the program is built for another machine and runs under an emulator"
    return None


def strace_argv(log, calls, inject=None):
    argv = ["strace", "-qq", "-s", "65536", "-o", log, "-e", "trace=" + calls]
    if inject:
        argv += ["-e", "inject=" + inject]
    return argv


def calls_in(log, name):
    """The lines of the log that are calls of `name`, in order."""
    with open(log) as f:
        return [line for line in f if line.startswith(name + "(")]


def index_of(lines, pattern, nth=1):
    """The 1-based number of the nth line that matches pattern (strace's
    `when` counts calls of one system call from 1), or None."""
    seen = 0
    for i, line in enumerate(lines, 1):
        if re.search(pattern, line):
            seen += 1
            if seen == nth:
                return i
    return None


def to_stop_screen(run):
    """Title, main menu, stop screen, one key at a time."""
    ok = run.wait_for(TITLE)
    run.type(b"x")
    ok = run.wait_for(MAIN_MENU) and ok
    run.type(b"9")
    return run.wait_for(STOPPED) and ok


# The ioctl that sets the terminal's modes: TCSETSW (TCSADRAIN); strace
# may name it together with another request of the same number.
TCSETSW = r"^ioctl\(0, (\S+ or )?TCSETSW\b"


def calibrated(binary, calls, drive):
    """A first run of `drive` that only traces these calls: their lines."""
    log = os.path.join(tempfile.mkdtemp(prefix="kap-fail-"), "log")
    run = Run(strace_argv(log, calls) + [binary])
    try:
        drive(run)
        run.wait()
    finally:
        run.close()
    lines = calls_in(log, calls.split(",")[0])
    shutil.rmtree(os.path.dirname(log), True)
    return lines


def injected(binary, calls, inject, env=None, stdin=None, stdout=None):
    log = os.path.join(tempfile.mkdtemp(prefix="kap-fail-"), "log")
    run = Run(strace_argv(log, calls, inject) + [binary], env=env, stdin=stdin, stdout=stdout)
    run.log = log
    return run


def raw_mode_refused_at_start(c, binary):
    label = "raw mode refused at the start"
    lines = calibrated(binary, "ioctl", to_stop_screen)
    n = index_of(lines, TCSETSW)
    if not c.check(n is not None, label + ": the modes were set in the traced run"):
        return
    run = injected(binary, "ioctl", "ioctl:error=EIO:when=%d" % n)
    try:
        status = run.wait()
        c.equal(status, 1, label + ": exit status")
        stderr_line(c, run, SETTING + "Input/output error", label)
        c.equal(run.out, b"", label + ": nothing written to the terminal")
        c.check(run.modes_as_found(), label + ": terminal modes as found")
    finally:
        run.close()


def modes_refused_back_at_the_end(c, binary):
    label = "modes refused back at the end"
    lines = calibrated(binary, "ioctl", to_stop_screen)
    n = index_of(lines, TCSETSW, nth=2)
    if not c.check(n is not None, label + ": the modes were set back in the traced run"):
        return
    run = injected(binary, "ioctl", "ioctl:error=EIO:when=%d" % n)
    try:
        c.check(to_stop_screen(run), label + ": title, main menu and stop screen shown")
        status = run.wait()
        c.equal(status, 1, label + ": exit status (no success)")
        stderr_line(c, run, RESTORING + "Input/output error", label)
        restored_screen(c, run, label)
    finally:
        run.close()


def to_title_and_key(run):
    run.wait_for(TITLE)
    run.type(b"x")
    run.wait_for(MAIN_MENU)
    run.type(b"9")
    run.wait_for(STOPPED)


# A read or wait on the keys that fails, while the terminal is there: the
# call, the error, and what the line names.
BROKEN_READS = [
    ("a read failing with EIO", "read", r"^read\(0, ", "EIO", "Input/output error"),
    ("a read failing with EBADF", "read", r"^read\(0, ", "EBADF", "Bad file descriptor"),
    ("the key wait failing", "poll", r"^poll\(\[\{fd=0, .*\], 2, -1\)", "ENOMEM", "Cannot allocate memory"),
]


def broken_reads(c, binary):
    for label, call, pattern, error, text in BROKEN_READS:
        lines = calibrated(binary, call, to_title_and_key)
        n = index_of(lines, pattern)
        if not c.check(n is not None, label + ": the call was made in the traced run"):
            continue
        run = injected(binary, call, "%s:error=%s:when=%d" % (call, error, n))
        try:
            c.check(run.wait_for(TITLE), label + ": the title screen shown")
            run.type(b"x")
            status = run.wait()
            c.equal(status, 1, label + ": exit status")
            stderr_line(c, run, READING + text, label)
            c.check(MAIN_MENU not in run.text(), label + ": no key acted after it")
            restored_screen(c, run, label)
            c.check(run.modes_as_found(), label + ": terminal modes as found")
        finally:
            run.close()


def output_failing_from_the_start(c, binary):
    """A terminal whose writes fail from the start: the run ends at its first
    frame, before any key is typed; the line still reaches standard error."""
    label = "writes failing from the start"
    lines = calibrated(binary, "write", to_title_and_key)
    # The frames of the traced run go to fd 1 until its end: every write up
    # to the title frame and the restoring bytes fails.
    title = index_of(lines, r"^write\(1, .*Druk op een toets")
    if not c.check(title is not None, label + ": the title frame in the traced run"):
        return
    run = injected(binary, "write", "write:error=EIO:when=1..%d" % (title + 2))
    try:
        status = run.wait(timeout=5)
        c.equal(status, 1, label + ": exit status, with no key typed")
        stderr_line(c, run, OUTPUT + "Input/output error", label)
        c.check(run.modes_as_found(), label + ": terminal modes as found")
    finally:
        run.close()


def timed_waits_after(log, mark):
    """The waits with a timeout (a timer) after the line matching mark; a
    look at the input without waiting (timeout 0) is none."""
    with open(log) as f:
        lines = f.read().splitlines()
    start = next((i for i, line in enumerate(lines) if re.search(mark, line)), None)
    if start is None:
        return None
    timed = re.compile(r"^poll\(.*\], \d+, [1-9]\d*\)")
    return [line for line in lines[start + 1:] if timed.search(line)]


def later_frame_failing_once(c, binary):
    """The main menu's frame fails once: it is painted again by itself about
    100 ms later, with no key typed; then nothing wakes the program while it
    waits, and the run ends as always."""
    label = "a later frame failing once"
    lines = calibrated(binary, "write", to_title_and_key)
    menu = index_of(lines, r"^write\(1, .*H O O F D")
    if not c.check(menu is not None, label + ": the menu's frame in the traced run"):
        return
    run = injected(binary, "write,poll", "write:error=EIO:when=%d" % menu)
    try:
        c.check(run.wait_for(TITLE), label + ": the title")
        run.type(b"x")
        sent = time.monotonic()
        c.check(run.wait_for(MAIN_MENU, timeout=2), label + ": the menu painted again with no key typed")
        c.check(time.monotonic() - sent < 1.0, label + ": within a second")
        run.pump(1.0)  # idle
        # The repaint is there; nothing but keys or signals wakes the wait.
        timers = timed_waits_after(run.log, r"^write\(1, .*H O O F D.* = \d+$")
        c.equal(timers, [], label + ": no timer left once the frame is out")
        run.type(b"9")
        c.check(run.wait_for(STOPPED), label + ": the stop screen")
        c.equal(run.wait(), 0, label + ": exit status")
        c.equal(run.err, b"", label + ": nothing on standard error")
        c.check(run.modes_as_found(), label + ": terminal modes as found")
    finally:
        run.close()


def later_frames_failing(c, binary):
    """The main menu's frame and every repaint fail: the run ends after the
    frame and two repaints, about 200 ms, with no key typed."""
    label = "a later frame failing for good"
    lines = calibrated(binary, "write", to_title_and_key)
    menu = index_of(lines, r"^write\(1, .*H O O F D")
    if not c.check(menu is not None, label + ": the menu's frame in the traced run"):
        return
    run = injected(binary, "write", "write:error=EIO:when=%d..%d" % (menu, menu + 3))
    try:
        c.check(run.wait_for(TITLE), label + ": the title")
        run.type(b"x")
        sent = time.monotonic()
        status = run.wait(timeout=5)
        took = time.monotonic() - sent
        c.equal(status, 1, label + ": exit status")
        c.check(0.15 < took < 2.0, label + ": ended after the repaints, took %.2f s" % took)
        stderr_line(c, run, OUTPUT + "Input/output error", label)
        c.check(run.modes_as_found(), label + ": terminal modes as found")
    finally:
        run.close()


def raw_mode_refused_after_a_stop_from_outside(c, binary):
    """Stopped and continued from outside (SIGSTOP, SIGCONT), the program
    sets its modes again, since whoever had the terminal meanwhile may have
    changed them; refused, the run ends with the screen and the modes
    handed back."""
    label = "raw mode refused after SIGSTOP and SIGCONT"

    def stop_and_continue(run):
        run.wait_for(TITLE)
        run.type(b"x")
        run.wait_for(MAIN_MENU)
        # The program is strace's child.
        with open("/proc/%d/task/%d/children" % (run.proc.pid, run.proc.pid)) as f:
            pid = int(f.read().split()[0])
        os.kill(pid, signal.SIGSTOP)
        time.sleep(0.2)
        os.kill(pid, signal.SIGCONT)
        run.pump(0.3)

    def to_stop(run):
        stop_and_continue(run)
        run.type(b"9")
        run.wait_for(STOPPED)

    lines = calibrated(binary, "ioctl", to_stop)
    n = index_of(lines, TCSETSW, nth=2)
    if not c.check(n is not None, label + ": the modes set again in the traced run"):
        return
    run = injected(binary, "ioctl", "ioctl:error=EIO:when=%d" % n)
    try:
        stop_and_continue(run)
        status = run.wait()
        c.equal(status, 1, label + ": exit status")
        stderr_line(c, run, SETTING + "Input/output error", label)
        restored_screen(c, run, label)
        c.check(run.modes_as_found(), label + ": terminal modes as found")
    finally:
        run.close()


def exit_status_in(log):
    """The traced program's own exit status, as strace saw it."""
    if not os.path.exists(log):
        return None
    with open(log) as f:
        m = re.search(r"^\+\+\+ exited with (\d+) \+\+\+", f.read(), re.M)
    return int(m.group(1)) if m else None


class Shell:
    """An interactive bash with job control on a pseudo-terminal of its own
    (its controlling terminal), for Ctrl+Z and fg."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="kap-fail-")
        env = dict(os.environ, PS1="$ ", HISTFILE="/dev/null", TERM="xterm-256color")
        self.run = Run(["bash", "--norc", "--noprofile", "-i"], env=env, controlling=True)

    def line(self, text):
        self.run.type(text.encode() + b"\n")

    def stty(self, name):
        path = os.path.join(self.dir, name)
        self.line("stty -g > " + path)
        end = time.monotonic() + 5
        while not (os.path.exists(path) and os.path.getsize(path) > 0) and time.monotonic() < end:
            self.run.pump(0.02)
        with open(path) as f:
            return f.read()

    def close(self):
        self.run.close()
        shutil.rmtree(self.dir, True)


def suspend_and_fg(shell, binary, log, inject=None):
    """The program under strace in the shell: title, main menu, Ctrl+Z, fg.
    Returns where the output after fg starts."""
    argv = strace_argv(log, "ioctl", inject)
    argv[1] = "-q"  # the exit line
    start = len(shell.run.out)
    shell.line(" ".join(argv + [binary]))
    ok = shell.run.wait_for(TITLE, since=start)
    shell.run.type(b"x")
    ok = shell.run.wait_for(MAIN_MENU, since=start) and ok
    shell.run.type(b"\x1a")
    ok = shell.run.wait_for("Stopped", since=start) and ok
    resumed = len(shell.run.out)
    shell.line("fg")
    return ok, resumed


def modes_refused_at_ctrl_z(c, binary):
    """Ctrl+Z, then fg, and the terminal refuses raw mode: the run ends there
    with its line and status 1, the terminal as the shell had it. And the
    modes refused back at Ctrl+Z itself."""
    label = "raw mode refused on a resume"
    d = tempfile.mkdtemp(prefix="kap-fail-")
    shell = Shell()
    try:
        shell.run.wait_for("$ ")
        log = os.path.join(d, "calibration")
        _, resumed = suspend_and_fg(shell, binary, log)
        shell.run.wait_for(MAIN_MENU, since=resumed)
        shell.run.type(b"9")
        shell.run.wait_for(STOPPED, since=resumed)
        end = time.monotonic() + 5
        while exit_status_in(log) is None and time.monotonic() < end:
            shell.run.pump(0.05)
        n = index_of(calls_in(log, "ioctl"), TCSETSW, nth=3)
        if not c.check(n is not None, label + ": raw mode set again after fg in the traced run"):
            return
        before = shell.stty("before")
        log = os.path.join(d, "log")
        ok, resumed = suspend_and_fg(shell, binary, log, "ioctl:error=EIO:when=%d" % n)
        if not c.check(ok, label + ": title, main menu, stopped"):
            print(repr(shell.run.text()[-600:]))
        c.check(shell.run.wait_for(SETTING + "Input/output error", since=resumed), label + ": the line after fg")
        end = time.monotonic() + 5
        while exit_status_in(log) is None and time.monotonic() < end:
            shell.run.pump(0.05)
        c.equal(exit_status_in(log), 1, label + ": exit status")
        after_fg = shell.run.out[resumed:].decode(errors="replace")
        c.check(MAIN_MENU not in after_fg, label + ": the screen not drawn again")
        c.equal(shell.stty("after"), before, label + ": stty -g in the shell afterwards")

        # The modes refused back at Ctrl+Z: the shell would get a terminal
        # without echo, so the run ends there, with its line and status 1.
        label = "modes refused back at Ctrl+Z"
        n = index_of(calls_in(os.path.join(d, "calibration"), "ioctl"), TCSETSW, nth=2)
        log = os.path.join(d, "suspend")
        argv = strace_argv(log, "ioctl", "ioctl:error=EIO:when=%d" % n)
        argv[1] = "-q"
        start = len(shell.run.out)
        shell.line(" ".join(argv + [binary]))
        shell.run.wait_for(TITLE, since=start)
        shell.run.type(b"x")
        c.check(shell.run.wait_for(MAIN_MENU, since=start), label + ": the main menu")
        shell.run.type(b"\x1a")
        c.check(shell.run.wait_for(RESTORING + "Input/output error", since=start), label + ": the line")
        end = time.monotonic() + 5
        while exit_status_in(log) is None and time.monotonic() < end:
            shell.run.pump(0.05)
        c.equal(exit_status_in(log), 1, label + ": exit status")
        c.check("Stopped" not in shell.run.out[start:].decode(errors="replace"), label + ": not stopped")
        shell.line("stty sane")
    finally:
        shell.close()
        shutil.rmtree(d, True)


# -- no strace -----------------------------------------------------------

def output_that_never_worked(c, binary):
    """Keys from a file, the screen into an output that takes nothing: the run
    ends at its first frame with its line (no keys are needed)."""
    for label, make, text in [
        ("standard output /dev/full", lambda: os.open("/dev/full", os.O_WRONLY), "No space left on device"),
        ("a pipe whose reader is gone", lambda: broken_pipe(), "Broken pipe"),
    ]:
        keys_r, keys_w = os.pipe()  # never written to, never closed: no key and no end
        out = make()
        run = Run([binary], stdin=keys_r, stdout=out)
        try:
            status = run.wait(timeout=5)
            c.equal(status, 1, label + ": exit status")
            stderr_line(c, run, OUTPUT + text, label)
        finally:
            run.close()
            for fd in (keys_r, keys_w, out):
                os.close(fd)


def broken_pipe():
    r, w = os.pipe()
    os.close(r)
    return w


def directory_as_input(c, binary):
    label = "a directory as standard input"
    fd = os.open("/", os.O_RDONLY | os.O_DIRECTORY)
    run = Run([binary], stdin=fd)
    try:
        status = run.wait(timeout=5)
        c.equal(status, 1, label + ": exit status")
        stderr_line(c, run, READING + "Is a directory", label)
        restored_screen(c, run, label)
        c.check(run.modes_as_found(), label + ": terminal modes as found")
    finally:
        run.close()
        os.close(fd)


def real_ends_of_input(c, binary):
    """The end of the keys and a terminal that hangs up end the run as they
    always did: status 0, nothing on standard error."""
    with tempfile.TemporaryFile() as keys:
        keys.write(b"x")
        keys.flush()
        keys.seek(0)
        for label, stdin in [("a file of keys read to its end", keys.fileno()),
                             ("/dev/null as standard input", subprocess.DEVNULL)]:
            run = Run([binary], stdin=stdin)
            try:
                c.equal(run.wait(timeout=5), 0, label + ": exit status")
                c.equal(run.err, b"", label + ": nothing on standard error")
                restored_screen(c, run, label)
            finally:
                run.close()
    label = "the terminal hanging up"
    run = Run([binary])
    try:
        c.check(run.wait_for(TITLE), label + ": the title")
        os.close(run.master)  # its reads fail with EIO from now on
        run.master = None
        c.equal(run.wait(timeout=5), 0, label + ": exit status")
        c.equal(run.err, b"", label + ": nothing on standard error")
    finally:
        run.close()


class FaultsWithoutStrace(TermTest):
    """Faults a test can make by itself: a full disk, a directory, ends."""

    def test_an_output_that_never_worked(self):
        output_that_never_worked(self, self.BINARY)

    def test_a_directory_as_input(self):
        directory_as_input(self, self.BINARY)

    def test_real_ends_of_the_input(self):
        real_ends_of_input(self, self.BINARY)


class InjectedFaults(TermTest):
    """System calls made to fail by strace."""

    def setUp(self):
        why = emulated(self.BINARY)
        if why is not None:
            self.skipTest("strace cannot inject faults here: " + why)
        self.assertIsNotNone(shutil.which("strace"), "strace is needed (Debian package strace)")


add_cases(InjectedFaults,
          [(case.__name__, case) for case in (raw_mode_refused_at_start, raw_mode_refused_after_a_stop_from_outside,
                                              modes_refused_at_ctrl_z, modes_refused_back_at_the_end, broken_reads,
                                              output_failing_from_the_start, later_frame_failing_once,
                                              later_frames_failing)],
          lambda c, label, case: case(c, c.BINARY))


if __name__ == "__main__":
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    main(__doc__)
