"""The title screen, a key, the main menu, "9" and the stop screen, in a real
terminal of 80 x 25 and of 100 x 30: every cell with its colours, the cursor,
and the terminal handed back exactly as it was found.

    python3 test_title_stop.py /path/to/kaptorina
"""

import sys

from termlib import Checks, Tmux, Watched, outside_grid_blank, probe_checks, wait_grid, wrap_flag


def run(binary, cols, rows, key, c):
    label = "%dx%d" % (cols, rows)
    with Tmux("title-stop", cols=cols, rows=rows) as t:
        w = Watched(t, binary)
        w.start()
        title = wait_grid(t, "shell_title")
        c.equal(title.cursor[2], False, label + ": cursor hidden on the title screen")
        if cols > 80 or rows > 25:
            c.equal(outside_grid_blank(title), [], label + ": title, cells outside the grid")

        t.send(key)
        menu = wait_grid(t, "shell_main_menu")
        c.equal(menu.cursor[2], False, label + ": cursor hidden in the main menu")

        t.send("9")
        result = w.wait_result()
        stop = wait_grid(t, "shell_stop")
        c.equal(result["status"], 0, label + ": exit status")
        c.equal(result["after"], result["before"], label + ": stty -g after the end")
        c.equal(stop.cursor, (18, 1, True), label + ": cursor after the end")
        c.check(wrap_flag(t), label + ": auto-wrap on after the end")
        if cols > 80 or rows > 25:
            c.equal(outside_grid_blank(stop), [], label + ": stop screen, cells outside the grid")
        probe_checks(c, w.probe(), (18, 1), label)


def main():
    binary = sys.argv[1]
    c = Checks()
    run(binary, 80, 25, "x", c)
    # A lone Esc is a key too, once no sequence follows it.
    run(binary, 100, 30, "Escape", c)
    c.finish()


if __name__ == "__main__":
    main()
