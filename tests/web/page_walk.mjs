// The browser side of test_page.py: serves the page on 127.0.0.1, opens it in
// Debian's chromium (headless, through puppeteer-core, never a downloaded
// browser) and walks it. Exit status 0 when every check holds.
//
// Usage: node page_walk.mjs SITE_DIR NPM_DIR OUT_DIR WALK_JSON
import fs from 'node:fs';
import path from 'node:path';

import { findChromium, launchChromium, puppeteerIn, serveSite, titleShownAt } from './page_host.mjs';

const [site, npm, out, walkJson] = process.argv.slice(2);
const puppeteer = puppeteerIn(npm);
const { steps, fixtures } = JSON.parse(fs.readFileSync(walkJson, 'utf8'));

let failures = 0;
const fail = (what) => { failures++; console.log(`FAIL: ${what}`); };
const check = (ok, what) => { if (ok) console.log(`ok: ${what}`); else fail(what); };

// --- the page on 127.0.0.1 only, and the browser ------------------------------
const { server, url: origin } = await serveSite(site);
const url = `${origin}index.html`;
const chromium = findChromium();
if (!chromium) { console.log('FAIL: no chromium on PATH'); process.exit(1); }
const { browser, close: closeBrowser } = await launchChromium(puppeteer, chromium);

// --- reading the page's terminal --------------------------------------------
// Each cell as the fixtures hold it: glyph, foreground, background (PC
// colour numbers) and blink; the cursor as row, column (1-based), visible.
function readScreen() {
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
// foreground and blink where there is a glyph; the cursor.
function differences(screen, fixture, withCursor = true) {
  const lines = [];
  for (let r = 0; r < 25; r++) {
    for (let c = 0; c < 80; c++) {
      const [eg, efg, ebg, ebl] = fixture.cells[r][c];
      const [g, fg, bg, bl] = screen.cells[r][c];
      let same = g === eg && bg === ebg;
      if (same && eg !== ' ') same = fg === efg && bl === ebl;
      if (!same) lines.push(`at (${r + 1}, ${c + 1}) expected '${eg}' ${efg}/${ebg}${ebl ? ' blink' : ''} got '${g}' ${fg}/${bg}${bl ? ' blink' : ''}`);
    }
  }
  const [er, ec, ev] = fixture.cursor;
  const [r, c, v] = screen.cursor;
  if (withCursor && (er !== r || ec !== c || ev !== v)) lines.push(`expected cursor ${er} ${ec} ${ev} got ${r} ${c} ${v}`);
  return lines;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function waitFor(page, test, what, timeout = 5000) {
  const until = Date.now() + timeout;
  let s;
  for (;;) {
    s = await page.evaluate(readScreen);
    if (test(s)) return s;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await sleep(15);
  }
}
const rowText = (s, r) => s.cells[r - 1].map((x) => x[0]).join('');
async function waitFixture(page, name, withCursor = true) {
  try {
    return await waitFor(page, (s) => differences(s, fixtures[name], withCursor).length === 0, name);
  } catch {
    const s = await page.evaluate(readScreen);
    throw new Error(`screen differs from fixture ${name}:\n${differences(s, fixtures[name], withCursor).slice(0, 20).join('\n')}\n` +
                    s.cells.map((row) => row.map((x) => x[0]).join('')).join('\n'));
  }
}

const KEYS = { Enter: 'Enter', Space: 'Space', BSpace: 'Backspace', Escape: 'Escape', Left: 'ArrowLeft', F1: 'F1' };
async function press(page, key) {
  if (key.length === 1) await page.keyboard.type(key);
  else await page.keyboard.press(KEYS[key]);
}

// The canvas over the terminal, at the middle of a cell or at a point of it.
function canvasPixel(row, col, fx = 0.5, fy = 0.5) {
  const canvas = document.getElementById('cells');
  const w = canvas.width / 80, h = canvas.height / 25;
  const d = canvas.getContext('2d').getImageData(Math.floor((col - 1 + fx) * w), Math.floor((row - 1 + fy) * h), 1, 1).data;
  return Array.from(d);
}

async function open() {
  const page = await browser.newPage();
  page.on('pageerror', (e) => fail(`page error: ${e.message}`));
  await page.goto(url, { waitUntil: 'domcontentloaded' });
  return page;
}

// --- the walk ----------------------------------------------------------------
async function walk() {
  const page = await open();
  const requests = [];
  page.on('request', (r) => requests.push(r.url()));
  const shownAt = await titleShownAt(page);
  console.log(`title shown ${shownAt.toFixed(0)} ms after navigation`);

  let row = 0;
  let seen = 0;
  let errorScreens = 0;
  for (let i = 0; i < steps.length; i++) {
    const step = steps[i];
    if (step.kind === 'key') {
      await press(page, step.key);
      row = 0;
    } else if (step.kind === 'line') {
      const s = await waitFor(page, (x) => x.cursor[2] && x.cursor[0] > row, `the prompt "${step.prompt}"`);
      const [r, c] = s.cursor;
      if (rowText(s, r) !== step.prompt.padEnd(80) || c !== step.prompt.length + 1) {
        throw new Error(`expected the prompt "${step.prompt}" with the cursor behind it; got row ${r} "${rowText(s, r)}", column ${c}`);
      }
      let typed = '';
      for (const part of step.parts) {
        if (part.startsWith('<')) {
          const key = part.slice(1, -1);
          await press(page, key);
          typed = key === 'Escape' ? '' : typed.slice(0, -1);
        } else {
          await page.keyboard.type(part);
          typed += part;
        }
        const want = (step.prompt + typed).padEnd(80);
        await waitFor(page, (x) => rowText(x, r) === want && x.cursor[0] === r &&
                      x.cursor[1] === step.prompt.length + typed.length + 1 && x.cursor[2], `the echo of "${typed}"`);
      }
      await page.keyboard.press('Enter');
      row = r;
    }
    if (!step.screen) continue;
    await waitFixture(page, step.screen);
    seen++;
    if (step.screen === 'shell_title') {
      await page.screenshot({ path: path.join(out, 'title.png') });
      // The block bar of row 1 is drawn as whole cells: no seam at a cell's edge.
      const edge = await page.evaluate(canvasPixel, 1, 2, 0, 0.5);
      const middle = await page.evaluate(canvasPixel, 1, 2);
      check(edge.join() === '255,85,85,255' && middle.join() === '255,85,85,255',
            `the title's block bar is solid light red up to the cell's edge (got ${edge} and ${middle})`);
    }
    if (step.screen === 'shell_input_error' && errorScreens++ === 0) {
      await page.screenshot({ path: path.join(out, 'input_error.png') });
      // Blinking: the glyphs of row 1 covered with their background half of the time.
      // A blank cell shows its background only, and has nothing to blink.
      const alphas = new Set(), blank = new Set();
      for (let k = 0; k < 24; k++) {
        alphas.add((await page.evaluate(canvasPixel, 1, 1))[3]);
        blank.add((await page.evaluate(canvasPixel, 2, 1))[3]);
        await sleep(40);
      }
      check(alphas.has(0) && alphas.has(255), `the input-error line blinks (canvas alpha seen: ${[...alphas]})`);
      check(blank.size === 1 && blank.has(0), 'a blank cell does not blink');
    }
  }
  const end = await waitFor(page, (s) => s.exitStatus !== null, 'the end of the run');
  check(end.exitStatus === 0, `exit status 0 (got ${end.exitStatus})`);
  check(seen === steps.filter((s) => s.screen).length, `every screen of the walk compared (${seen})`);
  await sleep(300);
  const last = await page.evaluate(readScreen);
  check(differences(last, fixtures.shell_stop).length === 0, 'the stop screen stays after the end');
  const foreign = requests.filter((u) => !u.startsWith(origin) && !u.startsWith('data:'));
  check(foreign.length === 0, `nothing fetched from elsewhere (${foreign.join(' ')})`);
  await page.close();
  return shownAt;
}

// --- the break ---------------------------------------------------------------
async function breakWhileTyping() {
  const page = await open();
  await waitFixture(page, 'shell_title');
  await press(page, 'Enter');
  await waitFixture(page, 'shell_main_menu');
  await press(page, '1');
  await waitFixture(page, 'resistor_menu_green');
  await press(page, '2');
  const prompt = 'wat is de waarde v/d weerstand in Ω ? ';
  await waitFor(page, (s) => s.cursor[2] && s.cursor[1] === prompt.length + 1, 'the resistance prompt');
  await page.keyboard.type('12');
  await waitFor(page, (s) => s.cursor[1] === prompt.length + 3, 'the echo of 12');
  await page.keyboard.down('Control');
  await page.keyboard.press('Backslash');
  await page.keyboard.up('Control');
  const s = await waitFor(page, (x) => x.exitStatus !== null, 'the end of the run after Ctrl+\\', 3000);
  check(s.exitStatus === 0, 'Ctrl+\\ while a number is typed ends the run with status 0');
  const r = s.cells.findIndex((row) => row.map((x) => x[0]).join('').startsWith(prompt));
  check(r >= 0 && rowText(s, r + 1) === (prompt + '12').padEnd(80), 'the partly typed line stays on the screen');
  await page.close();
}

async function ctrlBreakInThePause() {
  const page = await open();
  await waitFixture(page, 'shell_title');
  await page.keyboard.down('Control');
  await page.keyboard.press('Pause');
  await page.keyboard.up('Control');
  await sleep(300);
  let s = await page.evaluate(readScreen);
  check(s.exitStatus === null && differences(s, fixtures.shell_title).length === 0,
        'Ctrl+Break during the title pause only records the break');
  await press(page, 'Enter');
  s = await waitFor(page, (x) => x.exitStatus !== null, 'the end of the run after the key', 3000);
  check(s.exitStatus === 0 && differences(s, fixtures.shell_title, false).length === 0,
        'the next key read ends the run, the title left on the screen');
  await page.close();
}

let titleMs = null;
try {
  titleMs = await walk();
  await breakWhileTyping();
  await ctrlBreakInThePause();
} catch (e) {
  fail(e.stack || String(e));
} finally {
  await closeBrowser();
  server.close();
}
if (titleMs !== null) fs.writeFileSync(path.join(out, 'title_ms.txt'), `${titleMs.toFixed(0)}\n`);
console.log(failures === 0 ? 'page: every check passed' : `page: ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
