"""kaptorina.exe under wine in a private tmux pane, for the end-to-end tests
of the Windows console layer.

    with WinePane("walk", exe, wine_run, prefix) as t:
        t.start_program()
        t.wait_screen("shell_title")
        t.send("Enter")
        ...
        t.wait_program_end()      # the exit status; the pane stays alive

Wine's console draws the console's cells into the pane as text with
colours, and the keys typed into the pane reach ReadConsoleInputW. What the
pane cannot show is taken into account when a screen is compared with a
fixture (tests/fixtures, the same files the Unix build is compared with):

- light grey on black reaches the pane as the terminal's default colours;
- wine has no blink attribute: the layer shows blinking by turning the glyph
  off and on, so a blinking cell of the fixture shows either its glyph or a
  blank, all of them in the same phase (or only the glyph, where asked);
- wine moves the pane's cursor only while the console's cursor is visible,
  so the place of a hidden cursor is not in the pane: its visibility is
  compared always, its place while it is visible; console_cursor() reads
  the place from the console itself (console_probe.exe, attached to the
  program's console), hidden or not.

The wine prefix is made before the pane starts (wineboot outside the pane)
and only that prefix's wineserver is ended at the end. The pane's command
keeps the pane alive after the program ends, so that its last screen and the
cursor it left stay exactly as they were.
"""

import os
import shlex
import subprocess
import time

from tmuxlib import Tmux, TmuxError, read_fixture, screen_differences


def prepare_prefix(wine_run, prefix):
    """Makes the wine prefix if it is not there yet (a few seconds once)."""
    subprocess.run([wine_run, prefix], check=True, timeout=240)


def console_cursor(wine_run, prefix, probe, exe_name="kaptorina.exe"):
    """(row, col, visible) of the program's console cursor, from the
    window's top-left, 1-based; None when the program is not there."""
    proc = subprocess.run([wine_run, prefix, probe, "cursor", exe_name], capture_output=True, text=True,
                          timeout=60)
    if proc.returncode != 0:
        return None
    row, col, shown = proc.stdout.split()
    return int(row), int(col), shown == "visible"


def press_break(wine_run, prefix, probe, typed_before="", exe_name="kaptorina.exe"):
    """Ctrl+Break in the program's console, as a VK_CANCEL key event; the
    characters of typed_before typed just before it, in the same write."""
    args = [wine_run, prefix, probe, "break", exe_name] + ([typed_before] if typed_before else [])
    subprocess.run(args, check=True, timeout=60, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def end_wineserver(prefix):
    env = dict(os.environ, WINEPREFIX=prefix)
    subprocess.run(["wineserver", "-k"], env=env, check=False, timeout=30,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def compare(screen, name, blink="any", limit=40):
    """"" when the pane's screen shows the fixture, else the differing cells:
    screen_differences as a console under wine is compared."""
    return "\n".join(screen_differences(screen, name, blink=blink, limit=limit, **WinePane.COMPARE))


def blink_phase(screen, name):
    """"on" or "off": how the fixture's blinking glyphs show on this screen
    (None when the fixture has none)."""
    expected, _ = read_fixture(name)
    for r in range(25):
        for c in range(80):
            eg, _, _, ebl = expected[r][c]
            if ebl and eg != " ":
                return "off" if screen.cell(r + 1, c + 1)[0] == " " else "on"
    return None


class WinePane(Tmux):
    # Its screens: the 80 x 25 cells, as the console shows them (see above);
    # the cursor's place only while it is visible.
    COMPARE = {"area": "grid", "cursor": "shown", "console": True}
    WAIT = 10

    def __init__(self, name, exe, wine_run, prefix, probe=None, cols=80, rows=25):
        super().__init__(name, cols=cols, rows=rows)
        self.exe = exe
        self.wine_run = wine_run
        self.prefix = prefix
        self.probe = probe
        for var in ("DISPLAY", "WAYLAND_DISPLAY"):
            self.env.pop(var, None)

    def __enter__(self):
        prepare_prefix(self.wine_run, self.prefix)
        return super().__enter__()

    def close(self):
        super().close()
        end_wineserver(self.prefix)

    def start_program(self, exe=None):
        self._done = os.path.join(self._dir, "done")
        cmd = "%s %s %s; echo $? > %s.tmp; mv %s.tmp %s; exec sleep 100000" % (
            shlex.quote(self.wine_run), shlex.quote(self.prefix), shlex.quote(exe or self.exe),
            shlex.quote(self._done), shlex.quote(self._done), shlex.quote(self._done))
        self.start(cmd, env={"LANG": "C.UTF-8", "WINEDEBUG": "-all"})

    def program_status(self):
        """The exit status once the program has ended, else None."""
        try:
            with open(self._done) as f:
                return int(f.read().strip())
        except (OSError, ValueError):
            return None

    def wait_program_end(self, timeout=10):
        deadline = time.monotonic() + timeout
        while True:
            status = self.program_status()
            if status is not None:
                return status
            if time.monotonic() > deadline:
                raise TmuxError("the program did not end; last screen:\n%s" % self.screen().dump())
            time.sleep(0.05)

    def console_cursor(self):
        return console_cursor(self.wine_run, self.prefix, self.probe)

    def press_break(self, typed_before=""):
        press_break(self.wine_run, self.prefix, self.probe, typed_before)

    def wait_screen(self, name, blink="any", timeout=None, **how):
        """Waits until the pane shows the fixture (Tmux.wait_screen); blink:
        "any" phase of the blinking glyphs, or "on"."""
        return super().wait_screen(name, timeout, blink=blink, **how)
