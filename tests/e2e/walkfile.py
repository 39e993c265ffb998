"""The walk through every screen of the program, read from
tests/fixtures/walk.txt (its format is described at its top): used by the
end-to-end walk in tmux and by bench/pty_measure.py."""

import os
import re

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
