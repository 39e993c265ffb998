"""Drives the real program in a private tmux server and reads its screen back.

    with Tmux("walk") as t:
        t.start("/path/to/kaptorina")
        t.wait_for("Druk op een toets")
        t.send("Enter")
        t.type("12.5")
        screen = t.screen()
        screen.cell(1, 1)        # ('█', 12, 0, False): glyph, fg, bg, blink
        t.compare_fixture("shell_main_menu")   # "" when equal
        t.wait_screen("shell_main_menu")       # or raises with the differences

Every screen of every end-to-end test, in tmux, under node or under wine,
is compared with its fixture by one function, screen_differences, told how
the pane shows it (the whole pane or the grid, which rows, how the cursor
counts, a console under wine).

Colours come back as PC indices 0-15, from the 16 ANSI SGR forms and from
24-bit colours of the PC palette; None is the terminal's default colour; a
24-bit colour outside the palette comes back as '#rrggbb'.

tmux's capture-pane only reports the cells a program has written: the cells
an erase (ED, EL, ECH) left blank after the last written cell of a row are not
in it, and their background is what shows there. So the pane's output is also
recorded (pipe-pane) and replayed through a small model of the terminal, which
gives the background of those cells. The recording is available raw too
(Tmux.output()), for checks of the bytes themselves.

Standard library only.
"""

import itertools
import os
import shlex
import shutil
import subprocess
import tempfile
import time
import unicodedata

FIXTURE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures")

# PC colour index -> RGB.
PC_PALETTE = [
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
]
_PC_OF_RGB = {rgb: i for i, rgb in enumerate(PC_PALETTE)}
# ANSI colour order is red-green-blue, the PC's blue-green-red.
_PC_OF_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]

_counter = itertools.count()


class TmuxError(RuntimeError):
    pass


# --- SGR --------------------------------------------------------------------

class Pen:
    __slots__ = ("fg", "bg", "blink")

    def __init__(self):
        self.fg = None
        self.bg = None
        self.blink = False

    def reset(self):
        self.fg = None
        self.bg = None
        self.blink = False


def _pc_of_ansi(n):
    """ANSI colour number 0-15 -> PC index."""
    return _PC_OF_ANSI[n & 7] + (8 if n >= 8 else 0)


def _pc_of_rgb(r, g, b):
    rgb = (r << 16) | (g << 8) | b
    return _PC_OF_RGB.get(rgb, "#%06x" % rgb)


# The 256-colour entry the program sends for each PC colour: the nearest
# one (within 10 per channel), written out here as the colour table shows it.
_PC_OF_NEAREST_256 = {16: 0, 19: 1, 34: 2, 37: 3, 124: 4, 127: 5, 130: 6, 248: 7,
                      240: 8, 63: 9, 83: 10, 87: 11, 203: 12, 207: 13, 227: 14, 231: 15}


def _pc_of_256(n):
    if n < 16:
        return _pc_of_ansi(n)
    if n in _PC_OF_NEAREST_256:
        return _PC_OF_NEAREST_256[n]
    if n < 232:
        n -= 16
        steps = [0, 95, 135, 175, 215, 255]
        return _pc_of_rgb(steps[n // 36], steps[(n // 6) % 6], steps[n % 6])
    level = 8 + 10 * (n - 232)
    return _pc_of_rgb(level, level, level)


def apply_sgr(pen, params):
    """Applies the parameter string of one SGR sequence (without ESC [ and m).
    Returns the parameters it did not understand, as a list of strings."""
    if params == "":
        pen.reset()
        return []
    # 38:2::r:g:b and 38:5:n (colon forms) are turned into their ';' forms.
    groups = []
    for part in params.split(";"):
        if ":" in part:
            sub = part.split(":")
            if sub[0] in ("38", "48", "58") and len(sub) >= 2 and sub[1] == "2" and len(sub) >= 5:
                sub = [sub[0], "2"] + sub[-3:]
            groups.extend(sub)
        else:
            groups.append(part)
    vals = []
    for g in groups:
        try:
            vals.append(int(g) if g != "" else 0)
        except ValueError:
            return [params]
    unknown = []
    i = 0
    while i < len(vals):
        v = vals[i]
        if v == 0:
            pen.reset()
        elif v in (5, 6):
            pen.blink = True
        elif v == 25:
            pen.blink = False
        elif 30 <= v <= 37:
            pen.fg = _pc_of_ansi(v - 30)
        elif 90 <= v <= 97:
            pen.fg = _pc_of_ansi(v - 90 + 8)
        elif v == 39:
            pen.fg = None
        elif 40 <= v <= 47:
            pen.bg = _pc_of_ansi(v - 40)
        elif 100 <= v <= 107:
            pen.bg = _pc_of_ansi(v - 100 + 8)
        elif v == 49:
            pen.bg = None
        elif v in (38, 48, 58):
            if i + 1 < len(vals) and vals[i + 1] == 5 and i + 2 < len(vals):
                colour = _pc_of_256(vals[i + 2])
                i += 2
            elif i + 1 < len(vals) and vals[i + 1] == 2 and i + 4 < len(vals):
                colour = _pc_of_rgb(vals[i + 2] & 0xFF, vals[i + 3] & 0xFF, vals[i + 4] & 0xFF)
                i += 4
            else:
                return unknown + [params]
            if v == 38:
                pen.fg = colour
            elif v == 48:
                pen.bg = colour
        else:
            unknown.append(str(v))  # bold, underline, reverse...: no PC attribute
        i += 1
    return unknown


def _cell_width(ch):
    if unicodedata.combining(ch):
        return 0
    return 2 if unicodedata.east_asian_width(ch) in ("W", "F") else 1


# --- A model of the terminal, fed with the recorded output ------------------

class TerminalModel:
    """Enough of a VT terminal to know the glyph and background of every cell
    after the program's output, as tmux keeps them (erasures fill with the
    current background). Sequences it does not know go to .unknown."""

    def __init__(self, cols, rows):
        self.cols = cols
        self.rows = rows
        self.pen = Pen()
        self.unknown = []
        self.titles = []
        self._main = self._blank_grid(None)
        self._alt = None
        self.grid = self._main
        self.row = 0
        self.col = 0
        self.pending_wrap = False
        self.autowrap = True
        self.cursor_visible = True
        self._saved = (0, 0)
        self._state = "ground"
        self._seq = bytearray()
        self._utf8 = bytearray()
        self._utf8_need = 0

    def _blank_grid(self, bg):
        return [[(" ", bg) for _ in range(self.cols)] for _ in range(self.rows)]

    # bytes in
    def feed(self, data):
        for b in data:
            self._byte(b)

    def _byte(self, b):
        st = self._state
        if st == "ground":
            if self._utf8_need:
                if 0x80 <= b < 0xC0:
                    self._utf8.append(b)
                    self._utf8_need -= 1
                    if not self._utf8_need:
                        self._print(self._utf8.decode("utf-8", "replace"))
                    return
                self._utf8_need = 0
                self._print("\ufffd")
            if b == 0x1B:
                self._state = "esc"
            elif b < 0x20 or b == 0x7F:
                self._control(b)
            elif b < 0x80:
                self._print(chr(b))
            elif b >= 0xC0:
                self._utf8 = bytearray([b])
                self._utf8_need = 1 if b < 0xE0 else 2 if b < 0xF0 else 3
            else:
                self._print("\ufffd")
        elif st == "esc":
            self._seq = bytearray()
            if b == ord("["):
                self._state = "csi"
            elif b == ord("]"):
                self._state = "osc"
            elif b in (ord("P"), ord("X"), ord("^"), ord("_")):
                self._state = "string"
            elif b in (ord("("), ord(")"), ord("*"), ord("+"), ord("#"), ord("%")):
                self._state = "charset"
            else:
                self._state = "ground"
                self._escape(b)
        elif st == "csi":
            if 0x40 <= b <= 0x7E:
                self._state = "ground"
                self._csi(self._seq.decode("latin-1"), chr(b))
            elif b == 0x1B:
                self.unknown.append("CSI " + self._seq.decode("latin-1") + " (cut)")
                self._state = "esc"
            else:
                self._seq.append(b)
        elif st in ("osc", "string"):
            if b == 0x07 and st == "osc":
                self._osc_end()
            elif b == 0x1B:
                self._state = st + "-esc"
            else:
                self._seq.append(b)
        elif st in ("osc-esc", "string-esc"):
            if st == "osc-esc":
                self._osc_end()
            self._state = "ground"
            if b != ord("\\"):
                self._byte(0x1B)
                self._byte(b)
        elif st == "charset":
            self._state = "ground"

    def _osc_end(self):
        text = self._seq.decode("utf-8", "replace")
        if text[:2] in ("0;", "2;"):
            self.titles.append(text[2:])
        self._state = "ground"

    def _print(self, ch):
        w = _cell_width(ch)
        if w == 0:
            return
        if self.pending_wrap and self.autowrap:
            self.col = 0
            self._linefeed()
        self.pending_wrap = False
        self.grid[self.row][self.col] = (ch, self.pen.bg)
        if w == 2 and self.col + 1 < self.cols:
            self.grid[self.row][self.col + 1] = ("", self.pen.bg)
        if self.col + w >= self.cols:
            self.col = self.cols - 1
            self.pending_wrap = True
        else:
            self.col += w

    def _linefeed(self):
        if self.row == self.rows - 1:
            del self.grid[0]
            self.grid.append([(" ", self.pen.bg) for _ in range(self.cols)])
        else:
            self.row += 1

    def _control(self, b):
        self.pending_wrap = False if b in (0x08, 0x0D, 0x0A, 0x0B, 0x0C) else self.pending_wrap
        if b == 0x0D:
            self.col = 0
        elif b in (0x0A, 0x0B, 0x0C):
            self._linefeed()
        elif b == 0x08:
            self.col = max(0, self.col - 1)
        elif b == 0x09:
            self.col = min(self.cols - 1, (self.col // 8 + 1) * 8)
        # BEL and the rest change nothing on the screen

    def _escape(self, b):
        c = chr(b)
        if c == "7":
            self._saved = (self.row, self.col)
        elif c == "8":
            self.row, self.col = self._saved
        elif c == "c":
            self.__init__(self.cols, self.rows)
        elif c == "M":
            self.row = max(0, self.row - 1)
        elif c in "=>":
            pass
        else:
            self.unknown.append("ESC " + c)

    def _erase(self, row, c0, c1):
        for c in range(max(0, c0), min(self.cols, c1)):
            self.grid[row][c] = (" ", self.pen.bg)

    def _csi(self, params, final):
        private = params[:1] if params[:1] in ("?", ">", "<", "=") else ""
        body = params[len(private):]
        if final == "m" and not private:
            for u in apply_sgr(self.pen, body):
                self.unknown.append("SGR " + u)
            return
        try:
            nums = [int(p) if p else 0 for p in body.split(";")] if body else []
        except ValueError:
            self.unknown.append("CSI " + params + final)
            return

        def n(i=0, default=1):
            v = nums[i] if i < len(nums) else 0
            return v if v else default

        self.pending_wrap = False
        if private == "?" and final in "hl":
            on = final == "h"
            for m in nums:
                if m == 25:
                    self.cursor_visible = on
                elif m == 7:
                    self.autowrap = on
                elif m in (47, 1047, 1049):
                    if on and self._alt is None:
                        self._saved = (self.row, self.col)
                        self._alt = self._blank_grid(self.pen.bg)
                        self.grid = self._alt
                    elif not on and self._alt is not None:
                        self._alt = None
                        self.grid = self._main
                        self.row, self.col = self._saved
            return
        if private:
            return  # queries and settings that draw nothing
        if final in "Hf":
            self.row = min(self.rows, n(0)) - 1
            self.col = min(self.cols, n(1)) - 1
        elif final == "A":
            self.row = max(0, self.row - n())
        elif final in "Be":
            self.row = min(self.rows - 1, self.row + n())
        elif final in "Ca":
            self.col = min(self.cols - 1, self.col + n())
        elif final == "D":
            self.col = max(0, self.col - n())
        elif final == "E":
            self.row = min(self.rows - 1, self.row + n())
            self.col = 0
        elif final == "F":
            self.row = max(0, self.row - n())
            self.col = 0
        elif final in "G`":
            self.col = min(self.cols, n()) - 1
        elif final == "d":
            self.row = min(self.rows, n()) - 1
        elif final == "J":
            mode = nums[0] if nums else 0
            if mode == 0:
                self._erase(self.row, self.col, self.cols)
                for r in range(self.row + 1, self.rows):
                    self._erase(r, 0, self.cols)
            elif mode == 1:
                for r in range(0, self.row):
                    self._erase(r, 0, self.cols)
                self._erase(self.row, 0, self.col + 1)
            elif mode == 2:
                for r in range(self.rows):
                    self._erase(r, 0, self.cols)
        elif final == "K":
            mode = nums[0] if nums else 0
            if mode == 0:
                self._erase(self.row, self.col, self.cols)
            elif mode == 1:
                self._erase(self.row, 0, self.col + 1)
            elif mode == 2:
                self._erase(self.row, 0, self.cols)
        elif final == "X":
            self._erase(self.row, self.col, self.col + n())
        elif final == "s":
            self._saved = (self.row, self.col)
        elif final == "u":
            self.row, self.col = self._saved
        elif final in "tnc" or (final == "q" and " " in params):
            pass
        else:
            self.unknown.append("CSI " + params + final)


# --- The screen as tmux shows it --------------------------------------------

def parse_capture(text, cols, rows):
    """capture-pane -p -e -N output -> (cells, used): cells[r][c] is
    (glyph, fg, bg, blink), used[r] the number of cells tmux reported."""
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    pen = Pen()  # tmux sends SGR only on change, across lines too
    cells = []
    used = []
    for r in range(rows):
        line = lines[r] if r < len(lines) else ""
        row = []
        i = 0
        while i < len(line):
            ch = line[i]
            if ch == "\x1b":
                if i + 1 < len(line) and line[i + 1] == "[":
                    j = i + 2
                    while j < len(line) and not ("\x40" <= line[j] <= "\x7e"):
                        j += 1
                    if j < len(line) and line[j] == "m":
                        apply_sgr(pen, line[i + 2:j])
                    i = j + 1
                elif i + 1 < len(line) and line[i + 1] == "]":
                    j = i + 2  # OSC (hyperlinks): up to BEL or ST
                    while j < len(line) and line[j] != "\x07" and line[j:j + 2] != "\x1b\\":
                        j += 1
                    i = j + (1 if j < len(line) and line[j] == "\x07" else 2)
                else:
                    i += 2
                continue
            w = _cell_width(ch)
            if w == 0 and row:
                g, fg, bg, bl = row[-1]
                row[-1] = (g + ch, fg, bg, bl)
            elif w > 0:
                row.append((ch, pen.fg, pen.bg, pen.blink))
                if w == 2:
                    row.append(("", pen.fg, pen.bg, pen.blink))
            i += 1
        used.append(min(len(row), cols))
        row = row[:cols]
        cells.append(row)
    return cells, used


def _attr_text(fg, bg, blink):
    def nib(v):
        return "%X" % v if isinstance(v, int) else "?"
    if isinstance(bg, int) and bg < 8:
        hi = "%X" % ((8 if blink else 0) | bg)
    else:
        hi = nib(bg) + ("+blink" if blink else "")
    return hi + nib(fg)


def read_fixture(name):
    """tests/fixtures/<name>.txt -> (cells, cursor): cells[r][c] is
    (glyph, fg, bg, blink), cursor (row, col, visible)."""
    path = os.path.join(FIXTURE_DIR, name if name.endswith(".txt") else name + ".txt")
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    glyph_rows = []
    attr_rows = []
    cursor = None
    for n, line in enumerate(lines):
        if n < 25:
            if len(line) >= 2 and line[0] == "|" and line[-1] == "|":
                line = line[1:-1]
            glyph_rows.append(list(line))
        elif n < 50:
            attrs = []
            i = 0
            while i < len(line):
                if line[i] == "{":
                    attrs.append(int(line[i + 1:i + 3], 16))
                    i += 4
                else:
                    attrs.append({"R": 0x0C, "G": 0x0A, "M": 0x0D, "Y": 0x0E,
                                  "r": 0x8C, "y": 0x8E, ".": 0x07}[line[i]])
                    i += 1
            attr_rows.append(attrs)
        elif line.startswith("cursor"):
            _, r, c, vis = line.split()
            cursor = (int(r), int(c), vis == "visible")
    if len(glyph_rows) != 25 or len(attr_rows) != 25 or cursor is None:
        raise TmuxError("fixture %s is not a whole screen dump" % path)
    cells = []
    for g, a in zip(glyph_rows, attr_rows):
        if len(g) != 80 or len(a) != 80:
            raise TmuxError("fixture %s has a row that is not 80 cells" % path)
        cells.append([(ch, at & 0x0F, (at >> 4) & 0x07, bool(at & 0x80)) for ch, at in zip(g, a)])
    return cells, cursor


class Screen:
    """One look at the pane: text rows, cells and the cursor (1-based)."""

    def __init__(self, capture, cursor, cols, rows, model_grid=None):
        self.cols = cols
        self.nrows = rows
        self.cursor = cursor
        self._cells, self._used = parse_capture(capture, cols, rows)
        # Cells tmux did not report are blanks left by an erase; their
        # background comes from the model of the recorded output, if that has
        # caught up with what tmux shows (every glyph the same).
        if model_grid is not None and not self._agrees(model_grid):
            model_grid = None
        self.erased_known = model_grid is not None
        for r in range(rows):
            row = self._cells[r]
            for c in range(len(row), cols):
                bg = model_grid[r][c][1] if model_grid is not None else None
                row.append((" ", None, bg, False))
        self.rows = ["".join(cell[0] for cell in row) for row in self._cells]

    def _agrees(self, model_grid):
        for r in range(self.nrows):
            row = self._cells[r]
            for c in range(self.cols):
                glyph = row[c][0] if c < len(row) else " "
                if model_grid[r][c][0] != glyph:
                    return False
        return True

    def cell(self, r, c):
        """(glyph, fg, bg, blink) of row r, column c (1-based)."""
        return self._cells[r - 1][c - 1]

    def text(self):
        return "\n".join(self.rows)

    def __contains__(self, text):
        return text in self.text()

    def dump(self):
        """The screen as text: glyph rows, then colour rows (bg+blink fg as in
        the fixtures' attributes, '?' for a default colour), then the cursor."""
        out = ["|" + row + "|" for row in self.rows]
        for row in self._cells:
            out.append(" ".join(_attr_text(fg, bg, bl) for _, fg, bg, bl in row))
        r, c, vis = self.cursor
        out.append("cursor %d %d %s" % (r, c, "visible" if vis else "hidden"))
        return "\n".join(out)

    def compare_fixture(self, name, limit=40):
        """"" when the screen equals the fixture, else the differing cells,
        one line each: screen_differences with every cell of the pane and
        the cursor's place and visibility."""
        return "\n".join(screen_differences(self, name, limit=limit))


# --- Comparing a screen with a fixture -----------------------------------------

def _cursor_text(cursor):
    r, c, v = cursor
    return "%d %d %s" % (r, c, "visible" if v else "hidden")


def screen_differences(screen, fixture, area="pane", rows=None, cursor="exact", console=False, blink="any",
                       limit=40):
    """The one comparison of a screen (a Screen, as any pane gives it) with a
    fixture: a list of lines, one per differing cell and one for the cursor,
    empty when they agree.

    Glyphs everywhere; the background everywhere; the foreground and blink
    only where there is a glyph (a blank shows only its background).

    area: "pane", every cell of the pane, those beyond the fixture's 80 x 25
      expected blank on black; or "grid", only the fixture's 80 x 25 cells.
    rows: the 0-based rows to compare, of those; all of them by default.
    cursor: "exact" (its place and visibility), "shown" (its visibility, and
      its place only while it is visible), or None (not compared).
    console: the pane shows a Windows console under wine, which has no blink
      attribute and no default colours: the pane's default colours are light
      grey on black, no cell may blink, and a blinking glyph of the fixture
      shows either as its glyph or as a blank, all of them in one phase.
    blink: with console, "any" phase or only "on" (the glyphs shown).
    """
    expected, ecursor = read_fixture(fixture)
    if area == "pane":
        nrows, ncols = screen.nrows, screen.cols
    else:
        nrows, ncols = min(25, screen.nrows), min(80, screen.cols)
    lines = []
    differing = 0
    phases = set()
    for r in (range(nrows) if rows is None else rows):
        for c in range(ncols):
            eg, efg, ebg, ebl = expected[r][c] if r < 25 and c < 80 else (" ", 7, 0, False)
            g, fg, bg, bl = screen.cell(r + 1, c + 1)
            if console:
                fg, bg = (7 if fg is None else fg), (0 if bg is None else bg)
                if ebl and eg != " ":
                    if g == " " and bg == ebg and not bl:
                        phases.add("off")
                        continue
                    phases.add("on")
                same = g == eg and bg == ebg and not bl and (eg == " " or fg == efg)
            else:
                same = g == eg and bg == ebg and (eg == " " or (fg == efg and bl == ebl))
            if not same:
                differing += 1
                if differing <= limit:
                    lines.append("at (%d, %d) expected '%s' %s got '%s' %s" % (
                        r + 1, c + 1, eg, _attr_text(efg, ebg, ebl), g, _attr_text(fg, bg, bl)))
    if differing > limit:
        lines.append("... %d more cells differ" % (differing - limit))
    if len(phases) > 1:
        lines.append("blinking cells in both phases at once")
    if blink == "on" and "off" in phases:
        lines.append("blinking glyphs are off, expected them shown")
    er, ec, ev = ecursor
    r, c, v = screen.cursor
    if cursor == "exact":
        wrong = ev != v or (er, ec) != (r, c)
    elif cursor == "shown":
        wrong = ev != v or (ev and (er, ec) != (r, c))
    else:
        wrong = False
    if wrong:
        lines.append("expected cursor %s, got %s" % (_cursor_text(ecursor), _cursor_text(screen.cursor)))
    return lines


# --- The tmux server --------------------------------------------------------

class Tmux:
    """A private tmux server with one pane of cols x rows. Leaving the with
    block kills the server, on an exception too."""

    def __init__(self, name, cols=80, rows=25):
        self.name = "kap-%s-%d-%d" % ("".join(ch if ch.isalnum() else "-" for ch in name), os.getpid(),
                                      next(_counter))
        self.cols = cols
        self.rows = rows
        self._dir = None
        self._log = None
        self._model = None
        self._read = 0
        self._socket = None
        env = dict(os.environ)
        for var in ("TMUX", "TMUX_PANE", "COLORTERM", "NO_COLOR", "LC_ALL", "LC_CTYPE"):
            env.pop(var, None)
        env["LANG"] = "C.UTF-8"
        self.env = env

    # plumbing
    def tmux(self, *args, check=True):
        """Runs one tmux command on this server; returns its stdout."""
        proc = subprocess.run(["tmux", "-u", "-L", self.name, "-f", "/dev/null", *args],
                              env=self.env, capture_output=True, timeout=10)
        if check and proc.returncode != 0:
            raise TmuxError("tmux %s: %s" % (" ".join(args), proc.stderr.decode(errors="replace").strip()))
        return proc.stdout.decode("utf-8", errors="replace")

    def __enter__(self):
        if shutil.which("tmux") is None:
            raise TmuxError("tmux is not installed")
        self._dir = tempfile.mkdtemp(prefix="kap-tmux-")
        self._log = os.path.join(self._dir, "output")
        self._status = os.path.join(self._dir, "status")
        open(self._log, "wb").close()
        # The pane waits, silent, until start() gives it its command, so the
        # recording is in place before the first byte.
        self.tmux("new-session", "-d", "-s", "main", "-x", str(self.cols), "-y", str(self.rows),
                  "exec sleep 100000")
        self._socket = self.tmux("display-message", "-p", "#{socket_path}").strip()
        self.tmux("set-option", "-g", "remain-on-exit", "on")
        self.tmux("set-window-option", "-g", "remain-on-exit", "on", check=False)
        self.tmux("set-option", "-g", "status", "off")
        # No "Pane is dead" line: it would scroll the program's last screen.
        self.tmux("set-option", "-g", "remain-on-exit-format", "", check=False)
        self.tmux("resize-window", "-t", "main", "-x", str(self.cols), "-y", str(self.rows), check=False)
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        try:
            self.tmux("kill-server", check=False)
        except (subprocess.SubprocessError, OSError):
            pass
        if self._socket:  # tmux 3.3 leaves it behind
            try:
                os.unlink(self._socket)
            except OSError:
                pass
            self._socket = None
        if self._dir:
            shutil.rmtree(self._dir, ignore_errors=True)
            self._dir = None

    # the program
    def start(self, cmd, env=None):
        """Runs the shell command string cmd as the pane's command (sh -c),
        with the extra environment variables in env. Its exit status is also
        kept in a file: tmux 3.3 now and then loses #{pane_dead_status}."""
        self.tmux("pipe-pane", "-t", "main", "-O", "cat >> " + shlex.quote(self._log))
        args = ["respawn-pane", "-k", "-t", "main"]
        for k, v in (env or {}).items():
            args += ["-e", "%s=%s" % (k, v)]
        wrapped = "%s\n_kap_status=$?; echo $_kap_status > %s; exit $_kap_status" % (cmd, shlex.quote(self._status))
        self.tmux(*args, wrapped)
        self._model = TerminalModel(self.cols, self.rows)
        self._read = 0

    def send(self, *keys):
        """tmux key names: 'Enter', 'Escape', 'C-\\\\', 'Left', 'F1', 'a'."""
        if keys:
            self.tmux("send-keys", "-t", "main", *keys)

    def type(self, text):
        """Literal text, character by character as typed."""
        if text:
            self.tmux("send-keys", "-t", "main", "-l", "--", text)

    def output(self):
        """Every byte the program has written to the terminal so far."""
        with open(self._log, "rb") as f:
            return f.read()

    def _model_now(self):
        if self._model is None:
            return None
        with open(self._log, "rb") as f:
            f.seek(self._read)
            data = f.read()
        self._read += len(data)
        self._model.feed(data)
        return self._model

    # reading the pane
    _CURSOR_FORMAT = "#{cursor_y} #{cursor_x} #{cursor_flag} #{pane_dead}"

    def _cursor_of(self, fields):
        # Once the pane is dead tmux hides its cursor whatever the program
        # left, so from then on the cursor is the one the program's output
        # left (from the recording).
        if fields[3] == "1" and self._model is not None:
            model = self._model_now()
            if not model.unknown:
                return (model.row + 1, model.col + 1, model.cursor_visible)
        return (int(fields[0]) + 1, int(fields[1]) + 1, fields[2] == "1")

    def cursor(self):
        """(row, col, visible), 1-based."""
        return self._cursor_of(self.tmux("display-message", "-p", "-t", "main", self._CURSOR_FORMAT).split())

    def screen(self):
        # Cursor and contents in one call to the server, so that both are of
        # the same moment: the server runs the two commands without reading
        # the pane in between.
        out = self.tmux("display-message", "-p", "-t", "main", self._CURSOR_FORMAT, ";",
                        "capture-pane", "-p", "-e", "-N", "-t", "main")
        first, _, capture = out.partition("\n")
        cursor = self._cursor_of(first.split())
        model = self._model_now()
        grid = model.grid if model is not None and not model.unknown else None
        return Screen(capture, cursor, self.cols, self.rows, grid)

    def unknown_sequences(self):
        """Sequences in the output the terminal model did not know."""
        model = self._model_now()
        return list(model.unknown) if model else []

    def wait_for(self, what, timeout=5):
        """Polls until the screen contains the text what, or until the
        predicate what(screen) is true; returns that screen. On timeout raises
        with the last screen."""
        pred = what if callable(what) else (lambda s: what in s.text())
        deadline = time.monotonic() + timeout
        while True:
            s = self.screen()
            if pred(s):
                return s
            if time.monotonic() > deadline:
                raise TmuxError("timed out waiting for %r; last screen:\n%s" % (
                    what if not callable(what) else getattr(what, "__name__", "condition"), s.dump()))
            time.sleep(0.02)

    # How this pane's screens are compared with fixtures (screen_differences).
    COMPARE = {"area": "pane", "cursor": "exact"}
    WAIT = 5

    def compare_fixture(self, name):
        """"" when the pane equals tests/fixtures/<name>.txt now, else the
        differing cells."""
        return "\n".join(screen_differences(self.screen(), name, **self.COMPARE))

    def wait_screen(self, name, timeout=None, **how):
        """Waits until the pane shows the fixture, compared as COMPARE says
        with how's changes (screen_differences); returns that screen. On
        timeout raises with the differences and the screen."""
        deadline = time.monotonic() + (self.WAIT if timeout is None else timeout)
        how = dict(self.COMPARE, **how)
        while True:
            s = self.screen()
            diff = screen_differences(s, name, **how)
            if not diff:
                return s
            if time.monotonic() > deadline:
                note = ""
                if not s.erased_known:
                    unknown = self.unknown_sequences()
                    note = ("\n(background of erased cells unknown: %s)" % (
                        "sequences not understood: %r" % unknown[:10] if unknown
                        else "the recorded output does not give this screen"))
                raise TmuxError("screen differs from fixture %s:\n%s%s\nscreen:\n%s" % (
                    name, "\n".join(diff), note, s.dump()))
            time.sleep(0.02)

    def wait_fixture(self, name, timeout=5):
        return self.wait_screen(name, timeout)

    # the end of the program
    def pane_dead(self):
        return self.tmux("display-message", "-p", "-t", "main", "#{pane_dead}").strip() == "1"

    def exit_status(self):
        """The pane command's exit status once it has ended, else None."""
        out = self.tmux("display-message", "-p", "-t", "main", "#{pane_dead} #{pane_dead_status}").split()
        if not out or out[0] != "1":
            return None
        deadline = time.monotonic() + 1
        while True:
            try:
                with open(self._status) as f:
                    text = f.read().strip()
                if text:
                    return int(text)
            except OSError:
                pass
            out = self.tmux("display-message", "-p", "-t", "main", "#{pane_dead_status}").split()
            if out:
                return int(out[0])
            if time.monotonic() > deadline:
                return None
            time.sleep(0.02)

    def wait_exit(self, timeout=5):
        """Waits for the pane's command to end; returns its exit status."""
        deadline = time.monotonic() + timeout
        while not self.pane_dead():
            if time.monotonic() > deadline:
                raise TmuxError("the program did not end; last screen:\n%s" % self.screen().dump())
            time.sleep(0.02)
        return self.exit_status()
