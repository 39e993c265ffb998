"""Every way a run ends, in a real terminal: the screen left as it should be
for that way, the terminal modes as before (stty -g), auto-wrap on, the
cursor visible where the console left it, the colours reset, and the exit
status.

    python3 test_exit_paths.py /path/to/kaptorina
"""

import os
import signal
import sys
import time

from termlib import (TermTest, Tmux, Watched, add_cases, grid_differences, main, probe_checks, scratch_dir, wait_grid,
                     wrap_flag)

PROMPT = "wat is de waarde v/d weerstand in Ω ? "


def to_main_menu(t, w):
    t.wait_for("Druk op een toets")
    t.send("x")
    wait_grid(t, "shell_main_menu")


def to_number_prompt(t, w):
    to_main_menu(t, w)
    t.send("1")
    t.wait_for("W E E R S T A N D E N")
    t.send("2")
    t.wait_for(PROMPT)
    t.type("12")
    t.wait_for(PROMPT + "12")


def still_running(w):
    """A break in a wait for a key is only recorded: the wait goes on."""
    time.sleep(0.3)
    return w.result() is None


def typed_line_left(c, t, label):
    """The power screen's drawing and the partly typed line stay on screen."""
    s = t.screen()
    c.equal(grid_differences(s, "resistor_power", rows=range(6)), [], label + ": drawing")
    c.equal(s.rows[6].rstrip(), (PROMPT + "12").rstrip(), label + ": typed line")
    c.check(all(not r.strip() for r in s.rows[7:]), label + ": nothing below the typed line")


def stop_screen(c, t, w, label):
    to_main_menu(t, w)
    t.send("9")
    w.wait_result()
    wait_grid(t, "shell_stop")


def break_in_title_pause(c, t, w, label):
    t.wait_for("Druk op een toets")
    t.send("C-\\")
    c.check(still_running(w), label + ": the pause ended on the break")
    t.send("x")  # ends the pause; the readKey after it acts on the break
    w.wait_result()
    wait_grid(t, "shell_title")


def break_in_menu_wait(c, t, w, label):
    to_main_menu(t, w)
    t.send("C-\\")
    c.check(still_running(w), label + ": the menu's wait ended on the break")
    t.send("1")  # taken by the readKey that acts on the break: no resistor menu
    w.wait_result()
    wait_grid(t, "shell_main_menu")


def break_while_typing(c, t, w, label):
    to_number_prompt(t, w)
    t.send("C-\\")
    w.wait_result()
    typed_line_left(c, t, label)


def break_behind_typed_digits(c, t, w, label):
    # The digits and the quit key in one burst: the digits were typed first.
    to_number_prompt(t, w)
    t.send("3", "4", "C-\\")
    w.wait_result()
    s = t.screen()
    c.equal(s.rows[6].rstrip(), (PROMPT + "1234").rstrip(), label + ": typed line")


def sigint_while_typing(c, t, w, label):
    to_number_prompt(t, w)
    os.kill(w.pid(), signal.SIGINT)
    w.wait_result()
    typed_line_left(c, t, label)


def sigquit_in_menu_wait(c, t, w, label):
    to_main_menu(t, w)
    os.kill(w.pid(), signal.SIGQUIT)
    c.check(still_running(w), label + ": the menu's wait ended on SIGQUIT")
    t.send("1")
    w.wait_result()
    wait_grid(t, "shell_main_menu")


def sigterm_in_menu_wait(c, t, w, label):
    to_main_menu(t, w)
    os.kill(w.pid(), signal.SIGTERM)
    w.wait_result()
    wait_grid(t, "shell_main_menu")


def sighup_in_menu_wait(c, t, w, label):
    to_main_menu(t, w)
    os.kill(w.pid(), signal.SIGHUP)
    w.wait_result()
    wait_grid(t, "shell_main_menu")


def sigint_ignored_while_typing(c, t, w, label):
    # Started with SIGINT ignored, as from `nohup` or `&` in a script: it
    # stays ignored, and the quit key still ends the run.
    to_number_prompt(t, w)
    os.kill(w.pid(), signal.SIGINT)
    c.check(still_running(w), label + ": SIGINT ignored")
    t.send("C-\\")
    w.wait_result()
    typed_line_left(c, t, label)


def end_of_input(c, t, w, label):
    # stdin is a pipe that held one key and is closed: that key ends the
    # title pause, and the main menu's wait finds the input at its end.
    w.wait_result()
    wait_grid(t, "shell_main_menu")


def closed_input(c, t, w, label):
    # Started without standard input: the end of the input, in the title pause.
    w.wait_result()
    wait_grid(t, "shell_title")


def closed_output(c, t, w, label):
    # Nothing drawn: one line on standard error (the pane), then the end.
    w.wait_result()
    s = t.screen()
    c.equal(s.rows[0].rstrip(), "kaptorina: de uitvoer naar de terminal mislukt: Bad file descriptor",
            label + ": the message")
    c.check(all(not r.strip() for r in s.rows[1:]), label + ": nothing else on the screen")


# name, how it is driven, stdin, exit status, cursor left (row, col)
CASES = [
    ("stop screen", stop_screen, None, 0, (18, 1)),
    ("break in the title pause", break_in_title_pause, None, 0, (17, 1)),
    ("break in a menu's wait", break_in_menu_wait, None, 0, (15, 1)),
    ("break while a number is typed", break_while_typing, None, 0, (7, 41)),
    ("break in one burst behind typed digits", break_behind_typed_digits, None, 0, (7, 43)),
    ("SIGINT while a number is typed", sigint_while_typing, None, 0, (7, 41)),
    ("SIGQUIT in a menu's wait", sigquit_in_menu_wait, None, 0, (15, 1)),
    ("SIGTERM", sigterm_in_menu_wait, None, -signal.SIGTERM, (15, 1)),
    ("SIGHUP", sighup_in_menu_wait, None, -signal.SIGHUP, (15, 1)),
    ("end of input", end_of_input, "pipe:x", 0, (15, 1)),
    ("standard input closed", closed_input, "closed:0", 0, (17, 1)),
    ("standard output closed", closed_output, "closed:1", 1, (2, 1)),
]


# Started by a launcher that leaves signals blocked or ignored: name, what
# the launcher does before it runs the program, how it is driven, exit
# status, cursor left.
LAUNCHED_CASES = [
    ("SIGTERM blocked by the launcher", "signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM, signal.SIGINT})",
     sigterm_in_menu_wait, -signal.SIGTERM, (15, 1)),
    ("SIGINT ignored by the launcher", "signal.signal(signal.SIGINT, signal.SIG_IGN)",
     sigint_ignored_while_typing, 0, (7, 41)),
]


def launcher(binary, setup):
    """A program that sets up its signals as told and then becomes binary."""
    path = os.path.join(scratch_dir(), "launcher")
    with open(path, "w") as f:
        f.write("#!%s\nimport os, signal\n%s\nos.execv(%r, [%r])\n" % (sys.executable, setup, binary, binary))
    os.chmod(path, 0o755)
    return path


def run_case(c, binary, label, drive, stdin, status, cursor):
    with Tmux("exit") as t:
        w = Watched(t, binary, stdin=stdin)
        w.start()
        drive(c, t, w, label)
        result = w.wait_result()
        c.equal(result["status"], status, label + ": exit status")
        c.equal(result["after"], result["before"], label + ": stty -g after the end")
        c.equal(t.screen().cursor, cursor + (True,), label + ": cursor after the end")
        c.check(wrap_flag(t), label + ": auto-wrap on after the end")
        probe_checks(c, w.probe(), cursor, label)


class EveryWayARunEnds(TermTest):
    pass


add_cases(EveryWayARunEnds, CASES,
          lambda c, label, drive, stdin, status, cursor: run_case(c, c.BINARY, label, drive, stdin, status, cursor))
add_cases(EveryWayARunEnds, LAUNCHED_CASES,
          lambda c, label, setup, drive, status, cursor: run_case(c, launcher(c.BINARY, setup), label, drive, None,
                                                                  status, cursor))

if __name__ == "__main__":
    main(__doc__)
