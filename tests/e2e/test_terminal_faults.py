"""What the terminal does to the program, in a real terminal: a window made
too small and large again, Ctrl+Z and fg under a job-control shell (and
Ctrl+Z where there is none), a paste of a megabyte into a number prompt, and
SIGTERM while a frozen terminal reads nothing (on a bare pseudo-terminal).

    python3 test_terminal_faults.py /path/to/kaptorina
"""

import fcntl
import os
import shlex
import signal
import struct
import subprocess
import sys
import termios
import time

from termlib import Checks, Tmux, Watched, probe_checks, scratch_dir, wait_grid, wait_until, wrap_flag

NOTICE = "Maak het venster minstens 80 × 25 tekens groot."
PROMPT = "wat is de waarde v/d weerstand in Ω ? "


def to_main_menu(t):
    t.wait_for("Druk op een toets")
    t.send("x")
    return wait_grid(t, "shell_main_menu")


def finish_at_stop_screen(c, t, w, label):
    t.send("9")
    result = w.wait_result()
    wait_grid(t, "shell_stop")
    c.equal(result["status"], 0, label + ": exit status")
    c.equal(result["after"], result["before"], label + ": stty -g after the end")
    c.check(wrap_flag(t), label + ": auto-wrap on after the end")
    probe_checks(c, w.probe(), (18, 1), label)


def resize(t, cols, rows):
    t.tmux("resize-window", "-t", "main", "-x", str(cols), "-y", str(rows))


def too_small(c, binary):
    with Tmux("small") as t:
        w = Watched(t, binary)
        w.start()
        to_main_menu(t)
        for cols, rows in [(70, 20), (80, 24), (79, 25), (40, 10)]:
            label = "window %dx%d" % (cols, rows)
            resize(t, cols, rows)
            s = t.wait_for(lambda s: "venster" in s.text())
            words = " ".join(s.text().split())
            c.check(NOTICE in words, label + ": the notice, got %r" % words)
            c.check("H O O F D" not in s.text(), label + ": no part of the menu beside the notice")
            resize(t, 80, 25)
            s = wait_grid(t, "shell_main_menu")
            c.equal(s.cursor[2], False, label + ": cursor hidden again")
        # Still the same run, still answering keys.
        t.send("1")
        t.wait_for("Weerstanden")
        t.send("5")
        wait_grid(t, "shell_main_menu")
        finish_at_stop_screen(c, t, w, "after the resizes")


def suspend_and_fg(c, binary):
    with Tmux("suspend") as t:
        d = scratch_dir()
        t.start("exec bash --norc --noprofile -i", env={"HISTFILE": "/dev/null"})
        t.wait_for(lambda s: s.text().strip() != "")  # the prompt
        q = shlex.quote
        # The program under a parent in its job, as under `make run`: Ctrl+Z
        # must stop the parent too, or the shell would go on waiting.
        t.type("stty -g > %s; (%s; echo status $? > %s)" % (q(d + "/before"), q(binary), q(d + "/status")))
        t.send("Enter")
        to_main_menu(t)
        t.send("C-z")
        s = t.wait_for("Stopped")
        c.equal(s.cursor[2], True, "suspended: cursor visible for the shell")
        t.type("stty -g > %s" % q(d + "/suspended"))
        t.send("Enter")
        wait_until(lambda: os.path.exists(d + "/suspended") and os.path.getsize(d + "/suspended") > 0, 5,
                   "stty in the shell")
        with open(d + "/before") as f:
            before = f.read()
        with open(d + "/suspended") as f:
            c.equal(f.read(), before, "suspended: stty -g in the shell")
        t.type("fg")
        t.send("Enter")
        s = wait_grid(t, "shell_main_menu")
        c.equal(s.cursor[2], False, "after fg: cursor hidden")
        # The same run goes on: its menu answers, and it ends as always.
        t.send("1")
        t.wait_for("Weerstanden")
        t.send("5")
        wait_grid(t, "shell_main_menu")
        t.send("9")
        wait_until(lambda: os.path.exists(d + "/status") and os.path.getsize(d + "/status") > 0, 5,
                   "the program to end")
        with open(d + "/status") as f:
            c.equal(f.read().strip(), "status 0", "after fg: exit status")
        t.type("stty -g > %s" % q(d + "/after"))
        t.send("Enter")
        wait_until(lambda: os.path.exists(d + "/after") and os.path.getsize(d + "/after") > 0, 5, "stty")
        with open(d + "/after") as f:
            c.equal(f.read(), before, "after fg and the end: stty -g")


def suspend_without_job_control(c, binary):
    # The pane's command leads its own session: no shell could continue a
    # stopped program, so Ctrl+Z leaves it running as it was.
    with Tmux("nojobs") as t:
        w = Watched(t, binary)
        w.start()
        to_main_menu(t)
        t.send("C-z")
        time.sleep(0.3)
        c.check(w.result() is None, "no job control: the program still runs")
        wait_grid(t, "shell_main_menu", timeout=1)
        t.send("1")
        t.wait_for("Weerstanden")
        t.send("5")
        wait_grid(t, "shell_main_menu")
        finish_at_stop_screen(c, t, w, "no job control")


def huge_paste(c, binary):
    with Tmux("paste") as t:
        w = Watched(t, binary)
        w.start()
        to_main_menu(t)
        t.send("1")
        t.wait_for("Weerstanden")
        t.send("2")
        t.wait_for(PROMPT)
        # 255 codes fit on the line; what comes after them is left out. The
        # paste is followed by Backspace and "3", which arrive behind it.
        paste = os.path.join(scratch_dir(), "paste")
        with open(paste, "w") as f:
            f.write("1" * 255 + "2" * (1024 * 1024 - 255))
        t.tmux("load-buffer", "-b", "big", paste)
        t.tmux("paste-buffer", "-b", "big", "-t", "main")
        t.send("BSpace")
        t.type("3")
        s = t.wait_for(lambda s: "3" in "".join(s.rows[6:12]), timeout=120)
        typed = "".join(s.rows[6:12])[len(PROMPT):].rstrip()
        c.equal(typed, "1" * 254 + "3", "paste: the typed line (255 codes)")
        c.check("2" not in s.text(), "paste: nothing beyond the 255 codes on screen")
        c.equal(s.cursor, (10, 54, True), "paste: cursor behind the typed line")
        # A line of more digits than a number holds reads as 0, and the
        # screen goes on: the next prompt, then R = 0 divides by zero.
        t.send("Enter")
        t.wait_for("wat is de spanning over de weerstand in Volt ? ")
        t.type("1")
        t.send("Enter")
        t.wait_for("FOUTE INVOER")
        t.send("x")
        wait_grid(t, "shell_main_menu")
        finish_at_stop_screen(c, t, w, "after the paste")


def frozen_terminal(c, binary):
    """A terminal that reads nothing (frozen, or a stalled link): the program
    blocks in a write, and SIGTERM must still end it within a second, by
    that signal, with the terminal modes as found. Once with the terminal
    made non-blocking by another program sharing it."""
    for label, nonblocking in [("frozen terminal", False), ("frozen, non-blocking terminal", True)]:
        master, slave = os.openpty()
        try:
            fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            before = termios.tcgetattr(slave)
            if nonblocking:
                fcntl.fcntl(slave, fcntl.F_SETFL, fcntl.fcntl(slave, fcntl.F_GETFL) | os.O_NONBLOCK)
            proc = subprocess.Popen([binary], stdin=slave, stdout=slave, stderr=slave, start_new_session=True)
            # Screen after screen, each key taken alone so that each draws a
            # frame, until the output queue is full and a write blocks.
            os.write(master, b"x")
            for _ in range(300):
                os.write(master, b"1")
                time.sleep(0.002)
                os.write(master, b"5")
                time.sleep(0.002)
            time.sleep(0.2)
            c.check(proc.poll() is None, label + ": still running, stuck in its output")
            sent = time.monotonic()
            proc.send_signal(signal.SIGTERM)
            try:
                status = proc.wait(timeout=1.0)
            except subprocess.TimeoutExpired:
                proc.kill()
                status = proc.wait()
                c.check(False, label + ": SIGTERM did not end it within a second")
                continue
            c.check(time.monotonic() - sent < 1.0, label + ": ended within a second")
            c.equal(status, -signal.SIGTERM, label + ": ended by SIGTERM")
            c.equal(termios.tcgetattr(slave), before, label + ": terminal modes as found")
        finally:
            os.close(master)
            os.close(slave)


def main():
    binary = os.path.abspath(sys.argv[1])
    c = Checks()
    too_small(c, binary)
    suspend_and_fg(c, binary)
    suspend_without_job_control(c, binary)
    huge_paste(c, binary)
    frozen_terminal(c, binary)
    c.finish()


if __name__ == "__main__":
    main()
