"""The walk through every screen of the program, read from
tests/fixtures/walk.txt (its format is described at its top), and the one
driver that goes through it in a pane: the end-to-end walks in tmux, under
node's WASI and under wine use it; the page test hands its steps to the
browser's driver, bench/pty_measure.py its keys to a pseudo-terminal."""

import os
import re
import time

WALK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "walk.txt")

# The bytes a terminal sends for each key name of the walk (tmux key names).
KEY_BYTES = {"Enter": "\r", "Space": " ", "BSpace": "\x7f", "Escape": "\x1b", "Left": "\x1b[D", "F1": "\x1bOP"}


class Step:
    """kind: "start", "key" or "line"; key: the key name of a key step;
    prompt and text: what a line step is asked with and types; screen: the
    fixture the step leads to, or None."""

    def __init__(self, kind, key=None, prompt=None, text=None, screen=None):
        self.kind, self.key, self.prompt, self.text, self.screen = kind, key, prompt, text, screen


def read_walk(path=WALK):
    steps = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            words = [q if q or not w else w for q, w in re.findall(r'"([^"]*)"|(\S+)', line)]
            kind, rest = words[0], words[1:]
            if kind == "start" and len(rest) == 1:
                steps.append(Step("start", screen=rest[0]))
            elif kind == "key" and len(rest) in (1, 2) and (len(rest[0]) == 1 or rest[0] in KEY_BYTES):
                steps.append(Step("key", key=rest[0], screen=rest[1] if len(rest) == 2 else None))
            elif kind == "line" and len(rest) in (2, 3):
                steps.append(Step("line", prompt=rest[0], text=rest[1], screen=rest[2] if len(rest) == 3 else None))
            else:
                raise ValueError("walk.txt line %d: cannot read %r" % (number, line))
    return steps


def text_parts(text):
    """ "109<BSpace>0" -> ["109", "<BSpace>", "0"]: typed text and key names."""
    return [part for part in re.split(r"(<[^>]+>)", text) if part]


def key_bytes(name):
    return name if len(name) == 1 else KEY_BYTES[name]


def walk_keys(steps=None):
    """The bytes of every key of the walk, one string per key, in order."""
    keys = []
    for step in steps if steps is not None else read_walk():
        if step.kind == "key":
            keys.append(key_bytes(step.key))
        elif step.kind == "line":
            for part in text_parts(step.text):
                keys.extend([key_bytes(part[1:-1])] if part.startswith("<") else list(part))
            keys.append(KEY_BYTES["Enter"])
    return keys


def steps_as_data(steps=None):
    """The steps as plain data, for a driver in another language: kind,
    screen, and the key of a key step or the prompt and the typed parts
    (text_parts) of a line step."""
    out = []
    for s in steps if steps is not None else read_walk():
        step = {"kind": s.kind, "screen": s.screen}
        if s.kind == "key":
            step["key"] = s.key
        elif s.kind == "line":
            step["prompt"] = s.prompt
            step["parts"] = text_parts(s.text)
        out.append(step)
    return out


class Walk:
    """Goes through the walk in a pane (a tmuxlib.Tmux or one of its kinds),
    as a user would: each key pressed once the program shows the screen
    before it; each line typed at its prompt, which must stand on a row of
    its own below the prompts answered since the last key with the cursor
    shown behind it, the echo and the cursor checked after every typed part,
    then Enter. Each screen the walk names is compared with its fixture
    (the pane's wait_screen), the program must still run after each of them
    but the last, and end with exit status 0 at the stop screen.

    A kind of pane that is watched otherwise overrides the hooks: expect,
    on_screen, program_ended and wait_status."""

    KEY_PAUSE = 0  # seconds to let pass after a key name typed into a line

    def __init__(self, pane, steps=None):
        self.t = pane
        self.steps = steps if steps is not None else read_walk()
        self.seen = []
        self._row = 0

    def run(self):
        """Every step; returns the screens seen, in order."""
        if self.steps[-1].screen != "shell_stop":
            raise AssertionError("the walk does not end at the stop screen")
        for i, step in enumerate(self.steps):
            last = i == len(self.steps) - 1
            self.step(step)
            if last:
                status = self.wait_status()
                if status != 0:
                    raise AssertionError("exit status %r at the end of the walk" % status)
            if step.screen:
                self.expect(step.screen, last)
                self.seen.append(step.screen)
                self.on_screen(step, i)
                if not last and self.program_ended():
                    raise AssertionError("the program ended at %s, step %d of the walk" % (step.screen, i))
        return self.seen

    def step(self, step):
        """Presses the key of a key step, or answers the prompt of a line
        step (below the prompts answered since the last key)."""
        if step.kind == "key":
            self.t.send(step.key)
            self._row = 0
        elif step.kind == "line":
            self._row = self.answer(step.prompt, step.text, self._row)

    def answer(self, prompt, typed, after_row):
        """Waits for the prompt on a row below after_row with the cursor
        shown behind it; types, checking the echo and the cursor after each
        part; then Enter. Returns the prompt's row."""
        def asks(s):
            row, _, visible = s.cursor
            return visible and row > after_row
        s = self.t.wait_for(asks)
        row, col, _ = s.cursor
        if s.rows[row - 1] != prompt.ljust(len(s.rows[row - 1])) or col != len(prompt) + 1:
            raise AssertionError("expected the prompt %r with the cursor behind it; got row %d %r, "
                                 "cursor at column %d" % (prompt, row, s.rows[row - 1], col))
        line = ""
        for part in text_parts(typed):
            if part.startswith("<"):
                key = part[1:-1]
                self.t.send(key)
                line = "" if key == "Escape" else line[:-1]
                time.sleep(self.KEY_PAUSE)
            else:
                self.t.type(part)
                line += part
            want_row = (prompt + line).ljust(len(s.rows[row - 1]))
            want_cursor = (row, len(prompt) + len(line) + 1, True)
            self.t.wait_for(lambda s: s.rows[row - 1] == want_row and s.cursor == want_cursor)
        self.t.send("Enter")
        return row

    # hooks
    def expect(self, fixture, last):
        """Waits until the pane shows the fixture; last: the walk's last screen."""
        self.t.wait_screen(fixture)

    def on_screen(self, step, index):
        """Checks of a screen beyond its fixture."""

    def program_ended(self):
        return self.t.pane_dead()

    def wait_status(self):
        """The program's exit status, once it has ended."""
        return self.t.wait_exit(timeout=5)
