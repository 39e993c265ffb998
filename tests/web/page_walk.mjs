// The browser side of test_page.py: opens the page (served on 127.0.0.1, or
// the single file from disk) in Debian's chromium or firefox-esr, headless
// through puppeteer-core, with or without JavaScript Promise Integration,
// and walks it. Exit status 0 when every check holds.
//
// Usage: node page_walk.mjs SITE_DIR NPM_DIR OUT_DIR WALK_JSON
// The environment chooses what is tested:
//   KAP_PAGE_BROWSER  chromium (default) or firefox
//   KAP_PAGE_JSPI     off: WebAssembly.Suspending and WebAssembly.promising
//                     taken away (and, in Firefox, switched off)
//   KAP_PAGE_FILE     the single file, opened with a file:// URL instead
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { launchBrowser, openPage, puppeteerIn, serveSite, titleShownAt } from './page_host.mjs';
import { differences, readScreen, rowText } from './screen.mjs';
import { chord, press, sleep, waitFixture, waitFor, walkSteps } from './walk.mjs';

const [site, npm, out, walkJson] = process.argv.slice(2);
const kind = process.env.KAP_PAGE_BROWSER || 'chromium';
const jspi = process.env.KAP_PAGE_JSPI !== 'off';
const singleFile = process.env.KAP_PAGE_FILE || '';
const puppeteer = puppeteerIn(npm);
const { steps, fixtures } = JSON.parse(fs.readFileSync(walkJson, 'utf8'));
console.log(`${kind}${jspi ? '' : ' without JavaScript Promise Integration'}, ` +
            `${singleFile ? `${singleFile} from disk` : 'the page from a server'}`);

let failures = 0;
const fail = (what) => { failures++; console.log(`FAIL: ${what}`); };
const check = (ok, what) => { if (ok) console.log(`ok: ${what}`); else fail(what); };

// --- the page, and the browser ----------------------------------------------
let server = null;
let url, own;
if (singleFile) {
  url = pathToFileURL(path.resolve(singleFile)).href;
  own = (u) => u === url;
} else {
  const served = await serveSite(site);
  server = served.server;
  url = `${served.url}index.html`;
  own = (u) => u.startsWith(served.url);
}
const { browser, close: closeBrowser } = await launchBrowser(puppeteer, kind, { jspi });
fs.mkdirSync(out, { recursive: true });

// The canvas over the terminal, at the middle of a cell or at a point of it.
function canvasPixel(row, col, fx = 0.5, fy = 0.5) {
  const canvas = document.getElementById('cells');
  const w = canvas.width / 80, h = canvas.height / 25;
  const d = canvas.getContext('2d').getImageData(Math.floor((col - 1 + fx) * w), Math.floor((row - 1 + fy) * h), 1, 1).data;
  return Array.from(d);
}

async function open() {
  const page = await openPage(browser, { jspi, onError: fail });
  await page.goto(url, { waitUntil: 'domcontentloaded' });
  return page;
}

// --- the walk ----------------------------------------------------------------
async function walk() {
  const page = await openPage(browser, { jspi, onError: fail });
  const requests = [];
  page.on('request', (r) => requests.push(r.url()));
  await page.goto(url, { waitUntil: 'domcontentloaded' });
  const shownAt = await titleShownAt(page);
  console.log(`title shown ${shownAt.toFixed(0)} ms after navigation`);
  if (!jspi) {
    check(await page.evaluate(() => typeof WebAssembly.Suspending === 'undefined' &&
                                    typeof WebAssembly.promising === 'undefined'),
          'the page runs without WebAssembly.Suspending and WebAssembly.promising');
  }

  let errorScreens = 0;
  const seen = await walkSteps(page, steps, fixtures, async (name) => {
    if (name === 'shell_title') {
      await page.screenshot({ path: path.join(out, 'title.png') });
      // The block bar of row 1 is drawn as whole cells: no seam at a cell's edge.
      const edge = await page.evaluate(canvasPixel, 1, 2, 0, 0.5);
      const middle = await page.evaluate(canvasPixel, 1, 2);
      check(edge.join() === '255,85,85,255' && middle.join() === '255,85,85,255',
            `the title's block bar is solid light red up to the cell's edge (got ${edge} and ${middle})`);
    }
    if (name === 'shell_input_error' && errorScreens++ === 0) {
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
  });
  const end = await waitFor(page, (s) => s.exitStatus !== null, 'the end of the run');
  check(end.exitStatus === 0, `exit status 0 (got ${end.exitStatus})`);
  check(seen === steps.filter((s) => s.screen).length, `every screen of the walk compared (${seen})`);
  await sleep(300);
  const last = await page.evaluate(readScreen);
  check(differences(last, fixtures.shell_stop).length === 0, 'the stop screen stays after the end');
  const foreign = requests.filter((u) => !own(u) && !u.startsWith('data:'));
  check(foreign.length === 0, `nothing fetched from elsewhere (${foreign.join(' ')})`);

  // Started again, from the module already loaded: nothing is fetched.
  const before = requests.length;
  await page.click('#restart');
  await waitFixture(page, fixtures, 'shell_title');
  await press(page, 'Enter');
  await waitFixture(page, fixtures, 'shell_main_menu');
  check(requests.length === before, `started again without a request (${requests.slice(before).join(' ')})`);
  await page.close();
  return shownAt;
}

// --- the break ---------------------------------------------------------------
async function breakWhileTyping() {
  const page = await open();
  await waitFixture(page, fixtures, 'shell_title');
  await press(page, 'Enter');
  await waitFixture(page, fixtures, 'shell_main_menu');
  await press(page, '1');
  await waitFixture(page, fixtures, 'resistor_menu_green');
  await press(page, '2');
  const prompt = 'wat is de waarde v/d weerstand in Ω ? ';
  await waitFor(page, (s) => s.cursor[2] && s.cursor[1] === prompt.length + 1, 'the resistance prompt');
  await page.keyboard.type('12');
  await waitFor(page, (s) => s.cursor[1] === prompt.length + 3, 'the echo of 12');
  await chord(page, 'Control', 'Backslash');
  const s = await waitFor(page, (x) => x.exitStatus !== null, 'the end of the run after Ctrl+\\', 3000);
  check(s.exitStatus === 0, 'Ctrl+\\ while a number is typed ends the run with status 0');
  const r = s.cells.findIndex((row) => row.map((x) => x[0]).join('').startsWith(prompt));
  check(r >= 0 && rowText(s, r + 1) === (prompt + '12').padEnd(80), 'the partly typed line stays on the screen');
  await page.close();
}

async function ctrlBreakInThePause() {
  const page = await open();
  await waitFixture(page, fixtures, 'shell_title');
  await chord(page, 'Control', 'Pause');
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
  if (server) server.close();
}
if (titleMs !== null) fs.writeFileSync(path.join(out, 'title_ms.txt'), `${titleMs.toFixed(0)}\n`);
console.log(failures === 0 ? 'page: every check passed' : `page: ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
