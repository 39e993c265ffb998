// The screen comparator of the page's tests: the page's terminal read as the
// fixtures hold a screen, and the rule by which a screen equals a fixture.

// Runs in the page (page.evaluate(readScreen)): each cell as glyph,
// foreground, background (PC colour numbers) and blink; the cursor as row,
// column (1-based), visible; and the program's exit status, null while it
// runs.
export function readScreen() {
  const PC = ['000000', '0000aa', '00aa00', '00aaaa', 'aa0000', 'aa00aa', 'aa5500', 'aaaaaa',
              '555555', '5555ff', '55ff55', '55ffff', 'ff5555', 'ff55ff', 'ffff55', 'ffffff'];
  const PC_OF_ANSI = [0, 4, 2, 6, 1, 5, 3, 7];
  const { terminal } = window.kaptorina;
  const colour = (cell, fg) => {
    if (fg ? cell.isFgDefault() : cell.isBgDefault()) return fg ? 7 : 0;
    const c = fg ? cell.getFgColor() : cell.getBgColor();
    if (fg ? cell.isFgPalette() : cell.isBgPalette()) return c < 16 ? PC_OF_ANSI[c % 8] + (c >= 8 ? 8 : 0) : `p${c}`;
    const i = PC.indexOf(c.toString(16).padStart(6, '0'));
    return i >= 0 ? i : `#${c.toString(16).padStart(6, '0')}`;
  };
  const b = terminal.buffer.active;
  const cells = [];
  let cell;
  for (let r = 0; r < terminal.rows; r++) {
    const line = b.getLine(b.viewportY + r);
    const row = [];
    for (let c = 0; c < terminal.cols; c++) {
      cell = line.getCell(c, cell);
      row.push([cell.getChars() || ' ', colour(cell, true), colour(cell, false), cell.isBlink() !== 0]);
    }
    cells.push(row);
  }
  // xterm.js has no public view of DECTCEM; its core keeps it.
  const hidden = terminal._core.coreService.isCursorHidden;
  return { cells, cursor: [b.cursorY + 1, b.cursorX + 1, hidden === false], exitStatus: window.kaptorina.exitStatus };
}

// The same rule as the end-to-end tests: glyph and background everywhere,
// foreground and blink where there is a glyph; the cursor. One line for
// each difference, none when the screen is the fixture's.
export function differences(screen, fixture, withCursor = true) {
  const lines = [];
  for (let r = 0; r < 25; r++) {
    for (let c = 0; c < 80; c++) {
      const [eg, efg, ebg, ebl] = fixture.cells[r][c];
      const [g, fg, bg, bl] = screen.cells[r][c];
      let same = g === eg && bg === ebg;
      if (same && eg !== ' ') same = fg === efg && bl === ebl;
      if (!same) {
        lines.push(`at (${r + 1}, ${c + 1}) expected '${eg}' ${efg}/${ebg}${ebl ? ' blink' : ''} ` +
                   `got '${g}' ${fg}/${bg}${bl ? ' blink' : ''}`);
      }
    }
  }
  const [er, ec, ev] = fixture.cursor;
  const [r, c, v] = screen.cursor;
  if (withCursor && (er !== r || ec !== c || ev !== v)) lines.push(`expected cursor ${er} ${ec} ${ev} got ${r} ${c} ${v}`);
  return lines;
}

// Row r (1-based) as text, 80 characters.
export const rowText = (screen, r) => screen.cells[r - 1].map((x) => x[0]).join('');

// The whole screen as text, for a failure's message.
export const screenText = (screen) => screen.cells.map((row) => row.map((x) => x[0]).join('')).join('\n');
