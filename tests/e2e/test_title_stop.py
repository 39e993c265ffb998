"""The title screen, a key, the main menu, "9" and the stop screen, in a real
terminal of 80 x 25 and of 100 x 30: every cell with its colours, the cursor,
and the terminal handed back exactly as it was found.

    python3 test_title_stop.py /path/to/kaptorina
"""

from termlib import TermTest, Tmux, Watched, add_cases, main, outside_grid_blank, probe_checks, wait_grid, wrap_flag


def run(c, label, cols, rows, key):
    binary = c.BINARY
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


# name, window columns and rows, the key that ends the title's pause
CASES = [
    ("80x25", 80, 25, "x"),
    # A lone Esc is a key too, once no sequence follows it.
    ("100x30", 100, 30, "Escape"),
]


class TitleMainMenuStop(TermTest):
    pass


add_cases(TitleMainMenuStop, CASES, run)

if __name__ == "__main__":
    main(__doc__)
