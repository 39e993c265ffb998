"""What the terminal does to the program, in a real terminal: a window made
too small and large again, Ctrl+Z and fg under a job-control shell (and
Ctrl+Z where there is none), a paste of a megabyte into a number prompt, and
SIGTERM while a frozen terminal reads nothing, and an output whose writes
fail (these two on a bare pseudo-terminal).

    python3 test_terminal_faults.py /path/to/kaptorina
"""

import fcntl
import os
import shlex
import signal
import struct
import subprocess
import termios
import time

from termlib import (TermTest, Tmux, TmuxError, Watched, add_cases, main, probe_checks, scratch_dir, wait_grid,
                     wait_until, wrap_flag)

NOTICE = "Maak het venster minstens 80 × 24 tekens groot."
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
        for cols, rows in [(70, 20), (80, 23), (79, 25), (79, 24), (40, 10)]:
            label = "window %dx%d" % (cols, rows)
            resize(t, cols, rows)
            s = t.wait_for(lambda s: "venster" in s.text())
            words = " ".join(s.text().split())
            c.check(NOTICE in words, label + ": the notice, got %r" % words)
            c.check("H O O F D" not in s.text(), label + ": no part of the menu beside the notice")
            resize(t, 80, 25)
            s = wait_grid(t, "shell_main_menu")
            c.equal(s.cursor[2], False, label + ": cursor hidden again")
        # 80 x 24 is enough: rows 1 to 24 of every screen, and no notice.
        resize(t, 80, 24)
        wait_grid(t, "shell_main_menu", rows=range(24))
        t.send("1")
        s = wait_grid(t, "resistor_menu_green", rows=range(24))
        c.check("venster" not in s.text(), "window 80x24: no notice")
        t.send("5")
        wait_grid(t, "shell_main_menu", rows=range(24))
        resize(t, 80, 25)
        # Still the same run, still answering keys.
        t.send("1")
        t.wait_for("W E E R S T A N D E N")
        t.send("5")
        wait_grid(t, "shell_main_menu")
        finish_at_stop_screen(c, t, w, "after the resizes")


def keys_behind_the_notice(c, binary):
    # Keys typed while the notice shows wait, in order, until the screen can
    # be seen: "1" and "9" there neither open a menu nor end the run unseen.
    with Tmux("notice-keys") as t:
        w = Watched(t, binary)
        w.start()
        to_main_menu(t)
        resize(t, 70, 20)
        t.wait_for(lambda s: "venster" in s.text())
        t.send("1")
        t.send("Enter")  # the resistor menu discards it as it opens
        t.send("5")
        t.send("x")  # and the main menu this one
        t.send("9")
        time.sleep(0.3)
        c.check(w.result() is None, "notice: keys wait, the run goes on")
        c.check("venster" in t.screen().text(), "notice: still shown")
        resize(t, 80, 25)
        result = w.wait_result()
        wait_grid(t, "shell_stop")
        c.equal(result["status"], 0, "notice keys: exit status")
        c.equal(result["after"], result["before"], "notice keys: stty -g after the end")


def break_behind_the_notice(c, binary):
    # The break request is no key: it ends the run even while keys wait.
    with Tmux("notice-break") as t:
        w = Watched(t, binary)
        w.start()
        to_main_menu(t)
        resize(t, 70, 20)
        t.wait_for(lambda s: "venster" in s.text())
        t.send("1")
        t.send("C-\\")
        result = w.wait_result()
        c.equal(result["status"], 0, "break behind the notice: exit status")
        c.equal(result["after"], result["before"], "break behind the notice: stty -g after the end")
        c.check(wrap_flag(t), "break behind the notice: auto-wrap on after the end")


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
        t.wait_for("W E E R S T A N D E N")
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


# A job that is stopped, or in the background, ends at once on SIGTERM and
# SIGHUP (bash's `kill %1` sends SIGCONT with the signal), and leaves the
# terminal as it was left at the suspend: nothing from the background
# touches it, which would only stop the job again (SIGTTOU).
BACKGROUND_ENDINGS = [
    ("SIGTERM to a suspended job", False, "kill %1"),
    ("SIGHUP to a suspended job", False, "kill -HUP %1"),
    ("SIGTERM to a job started in the background", True, "kill %1"),
]


def background_job_ends(c, label, started_in_background, kill):
    q = shlex.quote
    binary = c.BINARY
    with Tmux("background") as t:
        d = scratch_dir()
        t.start("exec bash --norc --noprofile -i", env={"HISTFILE": "/dev/null"})
        t.wait_for(lambda s: s.text().strip() != "")  # the prompt
        t.type("stty -g > %s; %s%s" % (q(d + "/before"), q(binary), " &" if started_in_background else ""))
        t.send("Enter")
        if started_in_background:
            # Stopped at once: it may not take the terminal from the shell.
            t.type("until jobs -s > %s; [ -s %s ]; do sleep 0.05; done" % (q(d + "/s"), q(d + "/s")))
            t.send("Enter")
        else:
            to_main_menu(t)
            t.send("C-z")
            t.wait_for("Stopped")
        # Up to 5 s for the job to go; a job stopped again stays listed.
        t.type("%s; for i in $(seq 100); do jobs -s > %s; [ -s %s ] || break; sleep 0.05; done; "
               "stty -g > %s; echo done > %s" % (kill, q(d + "/stopped"), q(d + "/stopped"),
                                                 q(d + "/after"), q(d + "/done")))
        t.send("Enter")
        wait_until(lambda: os.path.exists(d + "/done") and os.path.getsize(d + "/done") > 0, 10, label)
        with open(d + "/stopped") as f:
            c.equal(f.read(), "", label + ": no job left stopped")
        with open(d + "/before") as f, open(d + "/after") as g:
            c.equal(g.read(), f.read(), label + ": stty -g in the shell")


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
        t.wait_for("W E E R S T A N D E N")
        t.send("5")
        wait_grid(t, "shell_main_menu")
        finish_at_stop_screen(c, t, w, "no job control")


def huge_paste(c, binary):
    with Tmux("paste") as t:
        w = Watched(t, binary)
        w.start()
        to_main_menu(t)
        t.send("1")
        t.wait_for("W E E R S T A N D E N")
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
        wait_grid(t, "shell_input_error")
        t.send("x")
        wait_grid(t, "shell_main_menu")
        finish_at_stop_screen(c, t, w, "after the paste")


# What a terminal sends of itself, arriving at a number prompt: each must be
# dropped whole, so that the typed line stays as it was and no bell rings.
TERMINAL_STRINGS = [
    ("8-bit CSI", b"\x9b1;5A"),
    ("8-bit CSI in UTF-8", b"\xc2\x9b1;5A"),
    ("OSC reply ended by BEL", b"\x1b]11;rgb:ffff/ffff/ffff\x07"),
    ("OSC reply ended by ST", b"\x1b]11;rgb:0000/0000/0000\x1b\\"),
    ("DCS string", b"\x1bP1$r0m\x1b\\"),
    ("X10 mouse report", b"\x1b[M !!"),
    ("Alt with a non-ASCII character", b"\x1b\xc3\xa9"),
]


def terminal_strings_at_a_prompt(c, binary):
    with Tmux("strings") as t:
        w = Watched(t, binary)
        w.start()
        to_main_menu(t)
        t.send("1")
        t.wait_for("Weerstanden")
        t.send("2")
        t.wait_for(PROMPT)
        t.type("12")
        t.wait_for(PROMPT + "12")
        bells = t.output().count(b"\x07")
        typed = "12"
        for i, (label, data) in enumerate(TERMINAL_STRINGS):
            t.tmux("send-keys", "-t", "main", "-H", *("%02x" % b for b in data))
            # A digit behind each string shows when it has been taken.
            digit = str(i % 10)
            t.type(digit)
            typed += digit
            try:
                s = t.wait_for(lambda s: s.rows[6].rstrip().endswith(digit) or "FOUTE" in s.text(), timeout=3)
            except TmuxError as e:
                c.check(False, label + ": " + str(e).splitlines()[0])
                return
            c.equal(s.rows[6].rstrip(), PROMPT + typed, label + ": the typed line")
            typed = s.rows[6].rstrip()[len(PROMPT):]  # go on from what is there
        c.equal(t.output().count(b"\x07"), bells, "terminal strings: no bell")


FROZEN = [("frozen terminal", False), ("frozen, non-blocking terminal", True)]


def frozen_terminal(c, label, nonblocking):
    """A terminal that reads nothing (frozen, or a stalled link): the program
    blocks in a write, and SIGTERM must still end it within a second, by
    that signal, with the terminal modes as found. Once with the terminal
    made non-blocking by another program sharing it."""
    binary = c.BINARY
    master, slave = os.openpty()
    try:
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        before = termios.tcgetattr(slave)
        if nonblocking:
            fcntl.fcntl(slave, fcntl.F_SETFL, fcntl.fcntl(slave, fcntl.F_GETFL) | os.O_NONBLOCK)
        proc = subprocess.Popen([binary], stdin=slave, stdout=slave, stderr=slave, start_new_session=True,
                                env=dict(os.environ, TERM="xterm"))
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
            return
        c.check(time.monotonic() - sent < 1.0, label + ": ended within a second")
        c.equal(status, -signal.SIGTERM, label + ": ended by SIGTERM")
        c.equal(termios.tcgetattr(slave), before, label + ": terminal modes as found")
    finally:
        os.close(master)
        os.close(slave)


def failing_output(c, binary):
    """Keys from a pipe (keys from a terminal with the screen elsewhere are a
    wrong start, refused before anything is drawn), frames into an output
    whose every write fails: the run ends with one line on standard error
    and a non-zero status."""
    out_r, out_w = os.pipe()
    os.close(out_r)  # writes fail with EPIPE
    err_r, err_w = os.pipe()
    keys_r, keys_w = os.pipe()
    try:
        proc = subprocess.Popen([binary], stdin=keys_r, stdout=out_w, stderr=err_w, start_new_session=True)
        os.close(err_w)
        os.close(keys_r)
        keys_r = None
        for key in b"x15151515":
            if proc.poll() is not None:
                break
            try:
                os.write(keys_w, bytes([key]))
            except BrokenPipeError:
                break
            time.sleep(0.1)
        try:
            status = proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
            c.check(False, "failing output: the run went on blind")
            return
        with os.fdopen(err_r, "rb") as f:
            err_r = None
            message = f.read().decode(errors="replace")
        c.check(status > 0, "failing output: non-zero exit status, got %r" % status)
        c.check(message.startswith("kaptorina: ") and message.count("\n") == 1 and message.endswith("\n"),
                "failing output: one line on standard error, got %r" % message)
    finally:
        for fd in (out_w, err_r, keys_r, keys_w):
            if fd is not None:
                os.close(fd)


class WhatTheTerminalDoes(TermTest):
    def test_a_window_too_small_and_large_again(self):
        too_small(self, self.BINARY)

    def test_keys_wait_behind_the_notice(self):
        keys_behind_the_notice(self, self.BINARY)

    def test_the_break_ends_the_run_behind_the_notice(self):
        break_behind_the_notice(self, self.BINARY)

    def test_ctrl_z_and_fg_under_a_job_control_shell(self):
        suspend_and_fg(self, self.BINARY)

    def test_ctrl_z_without_job_control(self):
        suspend_without_job_control(self, self.BINARY)

    def test_a_paste_of_a_megabyte_into_a_number_prompt(self):
        huge_paste(self, self.BINARY)

    def test_what_a_terminal_sends_of_itself_at_a_prompt(self):
        terminal_strings_at_a_prompt(self, self.BINARY)

    def test_an_output_whose_writes_fail(self):
        failing_output(self, self.BINARY)


add_cases(WhatTheTerminalDoes, BACKGROUND_ENDINGS, background_job_ends)
add_cases(WhatTheTerminalDoes, FROZEN, frozen_terminal)

if __name__ == "__main__":
    main(__doc__)
