// The page beside the walk, in Debian's chromium or firefox-esr (headless,
// through puppeteer-core): what a user sees where the program cannot run
// (no WebAssembly, a module that does not load, the served folder's page
// opened from disk, no JavaScript), and in chromium the screen's text in
// the accessibility tree and the page on a phone held upright (a touch
// screen 360 CSS px wide): every column in reach, a readable cell, a tap
// that gives the keyboard to the program, keys from an on-screen keyboard
// and from the row of keys. Exit status 0 when every check holds.
//
// Usage: node page_checks.mjs SITE_DIR NPM_DIR
// KAP_PAGE_BROWSER chooses the browser: chromium (default) or firefox.
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { launchBrowser, openPage, puppeteerIn, serveSite, titleShownAt } from './page_host.mjs';
import { readScreen, rowText, screenText } from './screen.mjs';
import { sleep, waitFor } from './walk.mjs';

const [site, npm] = process.argv.slice(2).map((a) => path.resolve(a));
const kind = process.env.KAP_PAGE_BROWSER || 'chromium';
const puppeteer = puppeteerIn(npm);

let failures = 0;
const fail = (what) => { failures++; console.log(`FAIL: ${what}`); };
const check = (ok, what) => { if (ok) console.log(`ok: ${what}`); else fail(what); };

const hasText = (text) => (s) => screenText(s).includes(text);

// What the page shows in place of the program: the notice's text, whether
// a terminal (with its cursor) is on the page at all and shown.
const shownInstead = () => {
  const screen = document.getElementById('screen');
  const term = screen.querySelector('.xterm');
  return {
    notice: document.getElementById('notice').textContent,
    terminalShown: !!term && !screen.hidden && screen.getBoundingClientRect().height > 0,
    text: document.body.innerText,
  };
};
async function noticeOf(page) {
  await page.waitForFunction(() => document.getElementById('notice').textContent !== '', { polling: 20, timeout: 10000 });
  return page.evaluate(shownInstead);
}

async function withPage(browser, options, body) {
  const page = await openPage(browser, { onError: fail, ...options });
  try {
    await body(page);
  } finally {
    await page.close();
  }
}

// --- where the program cannot run ------------------------------------------
async function cannotRun(browser) {
  const served = await serveSite(site);
  const broken = await serveSite(site, { missing: ['kaptorina.wasm'] });
  try {
    await withPage(browser, { before: () => { delete window.WebAssembly; } }, async (page) => {
      await page.goto(`${served.url}index.html`);
      const s = await noticeOf(page);
      check(s.notice.startsWith('Deze browser kan kaptorina niet uitvoeren') && s.notice.includes('WebAssembly'),
            `no WebAssembly: a Dutch line says so ("${s.notice}")`);
      check(!s.terminalShown, 'no WebAssembly: no screen and no cursor');
    });
    await withPage(browser, {}, async (page) => {
      await page.goto(`${broken.url}index.html`);
      const s = await noticeOf(page);
      check(s.notice.startsWith('kaptorina kon niet worden geladen'), `the module not found: a Dutch line says so ("${s.notice}")`);
      check(!s.terminalShown, 'the module not found: no screen and no cursor');
    });
    // Chromium lets a page from disk read no file next to it; Firefox reads
    // the module, and the page runs.
    await withPage(browser, {}, async (page) => {
      await page.goto(pathToFileURL(path.join(site, 'index.html')).href);
      await page.waitForFunction(() => document.getElementById('notice').textContent !== '' ||
                                       (window.kaptorina.terminal && window.kaptorina.terminal.buffer.active
                                         .getLine(15).translateToString().includes('Druk op een toets')),
                                 { polling: 20, timeout: 10000 });
      const s = await page.evaluate(shownInstead);
      if (s.notice === '') {
        check(s.terminalShown, 'the served page opened from disk runs the program');
      } else {
        check(s.notice.startsWith('kaptorina kon niet worden geladen') && s.notice.includes('kaptorina.html'),
              `the served page opened from disk: a Dutch line points to the single file ("${s.notice}")`);
        check(!s.terminalShown, 'the served page opened from disk: no screen and no cursor');
      }
    });
    if (kind === 'chromium') {
      await withPage(browser, {}, async (page) => {
        await page.setJavaScriptEnabled(false);
        await page.goto(`${served.url}index.html`);
        const text = await page.evaluate(() => document.body.innerText);
        check(text.includes('kaptorina heeft JavaScript nodig'), `no JavaScript: a Dutch line says so ("${text.trim()}")`);
      });
    }
  } finally {
    served.server.close();
    broken.server.close();
  }
}

// --- the accessibility tree ------------------------------------------------
async function accessible(browser) {
  const served = await serveSite(site);
  try {
    await withPage(browser, {}, async (page) => {
      await page.goto(`${served.url}index.html`);
      await titleShownAt(page);
      // xterm.js fills its rows for the tree a little after it draws them.
      await page.waitForFunction(() => {
        const tree = document.querySelector('.xterm-accessibility-tree');
        return tree && tree.textContent.includes('Druk op een toets');
      }, { polling: 50, timeout: 5000 });
      const tree = await page.accessibility.snapshot({ interestingOnly: false });
      const names = [];
      const collect = (node) => {
        if (node.name) names.push(node.name);
        for (const c of node.children || []) collect(c);
      };
      collect(tree);
      const all = names.join('\n');
      check(all.includes('Druk op een toets'), 'the accessibility tree holds the title screen\'s prompt');
      check(all.includes('oftware'), 'the accessibility tree holds the title screen\'s other lines');
    });
  } finally {
    served.server.close();
  }
}

// --- a phone held upright --------------------------------------------------
async function phone() {
  const { browser, close } = await launchBrowser(puppeteer, kind, {
    viewport: { width: 360, height: 740, isMobile: true, hasTouch: true, deviceScaleFactor: 2 },
  });
  const served = await serveSite(site);
  try {
    await withPage(browser, {}, async (page) => {
      await page.goto(`${served.url}index.html`);
      await titleShownAt(page);
      const layout = await page.evaluate(() => {
        const el = document.querySelector('#screen .xterm-screen');
        const r = el.getBoundingClientRect();
        const doc = document.scrollingElement;
        return { left: r.left + window.scrollX, right: r.right + window.scrollX, cell: r.width / 80,
                 scrollWidth: doc.scrollWidth };
      });
      check(layout.cell >= 6, `a cell at least 6 px wide (${layout.cell.toFixed(2)})`);
      check(layout.left >= 0 && layout.right <= layout.scrollWidth + 0.5,
            `every column in reach (screen from ${layout.left.toFixed(1)} to ${layout.right.toFixed(1)}, ` +
            `page ${layout.scrollWidth} wide)`);

      await page.evaluate(() => document.activeElement && document.activeElement.blur());
      const box = await (await page.$('#screen')).boundingBox();
      await page.touchscreen.tap(box.x + Math.min(box.width, 340) / 2, box.y + box.height / 2);
      const focused = await page.evaluate(() => document.activeElement &&
                                                document.activeElement.classList.contains('xterm-helper-textarea'));
      check(focused, 'a tap on the screen gives the focus to the terminal\'s text area (the on-screen keyboard)');
      await page.keyboard.press('Enter');
      await waitFor(page, hasText('H O O F D M E N U'), 'the main menu after Enter');
      check(true, 'a key typed after the tap reaches the program');

      // An on-screen keyboard's key that comes as an input event alone.
      await page.evaluate(() => {
        const t = document.querySelector('.xterm-helper-textarea');
        t.value = '1';
        t.dispatchEvent(new InputEvent('input', { data: '1', inputType: 'insertText', bubbles: true }));
      });
      await waitFor(page, hasText('W E E R S T A N D E N'), 'the resistor menu after "1" as an input event');
      check(true, 'a key that comes as an input event without a keydown reaches the program');
      await sleep(100);
      const once = await page.evaluate(readScreen);
      check(screenText(once).includes('W E E R S T A N D E N'), 'the input event is taken once');

      // Digits, Backspace and Enter of an on-screen keyboard, at a prompt.
      const input = (inputType, data = null) => page.evaluate((type, d) => {
        const t = document.querySelector('.xterm-helper-textarea');
        t.dispatchEvent(new InputEvent('input', { data: d, inputType: type, bubbles: true }));
      }, inputType, data);
      const prompt = 'wat is de waarde v/d weerstand in Ω ? ';
      await input('insertText', '2');
      const at = await waitFor(page, (x) => x.cursor[2] && x.cursor[1] === prompt.length + 1, 'the resistance prompt');
      for (const [type, data] of [['insertText', '1'], ['insertText', '2'], ['deleteContentBackward'], ['insertText', '0']]) {
        await input(type, data);
        await sleep(30);
      }
      await waitFor(page, (x) => rowText(x, at.cursor[0]) === (prompt + '10').padEnd(80), 'the echo of "10"');
      check(true, 'digits and Backspace as input events reach the line editor');
      await input('insertLineBreak');
      await waitFor(page, (x) => x.cursor[0] > at.cursor[0], 'the next line after Enter as an input event');
      check(true, 'Enter as an input event ends the typed line');

      // The row of keys: the break, which phone keyboards lack, ends the run
      // while a line is typed; Esc, in the run started again, is a key.
      await input('insertText', '4');
      await waitFor(page, (x) => x.cursor[1] > 1 && rowText(x, x.cursor[0]).includes('4'), 'the echo of "4"');
      await page.tap('#key-break');
      const end = await waitFor(page, (s) => s.exitStatus !== null, 'the end of the run after the row\'s break', 3000);
      check(end.exitStatus === 0, 'the row\'s Ctrl+Break ends the run while a line is typed');
      check(await page.evaluate(() => !document.getElementById('restart').hidden), 'a button offers to start again');
      await page.tap('#restart');
      await titleShownAt(page);
      await page.tap('#key-esc');
      await waitFor(page, hasText('H O O F D M E N U'), 'the main menu after the Esc key of the row');
      check(true, 'the row\'s Esc reaches the program');
    });
  } finally {
    served.server.close();
    await close();
  }
}

try {
  const { browser, close } = await launchBrowser(puppeteer, kind);
  try {
    await cannotRun(browser);
    if (kind === 'chromium') await accessible(browser);
  } finally {
    await close();
  }
  if (kind === 'chromium') await phone();
} catch (e) {
  fail(e.stack || String(e));
}
console.log(failures === 0 ? 'page checks: every check passed' : `page checks: ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
