// The page's size and speed: the .wasm and the whole served page (every
// file the page loads), raw and gzip-compressed, the single file, and the
// time from navigation to the title screen in headless chromium and
// firefox-esr (median of several loads, each in a fresh browser profile,
// so nothing is cached).
//
// Usage: node bench/web_measure.mjs build/web   (after make web)
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import { findBrowser, launchBrowser, openPage, puppeteerIn, serveSite, titleShownAt } from '../tests/web/page_host.mjs';

const build = path.resolve(process.argv[2] || 'build/web');
const site = path.join(build, 'site');
const puppeteer = puppeteerIn(path.join(build, 'npm'));
const LOADS = 5;

const size = (files) => files.reduce((t, f) => {
  const b = fs.readFileSync(f);
  return [t[0] + b.length, t[1] + zlib.gzipSync(b, { level: 9 }).length];
}, [0, 0]);
const kB = (n) => `${(n / 1000).toFixed(1)} kB`;
const siteFiles = fs.readdirSync(site).map((f) => path.join(site, f));
const [wasmRaw, wasmGz] = size([path.join(site, 'kaptorina.wasm')]);
const [pageRaw, pageGz] = size(siteFiles);
const [oneRaw, oneGz] = size([path.join(build, 'kaptorina.html')]);
console.log(`kaptorina.wasm: ${kB(wasmRaw)} raw, ${kB(wasmGz)} gzip`);
console.log(`served page (${siteFiles.length} files): ${kB(pageRaw)} raw, ${kB(pageGz)} gzip`);
console.log(`single file kaptorina.html: ${kB(oneRaw)} raw, ${kB(oneGz)} gzip`);

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function keyToFrame(page) {
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.kaptorina.terminal.buffer.active.getLine(2).translateToString().includes('H O O F D'),
                             { polling: 20 });
  await page.evaluate(() => {
    const k = window.kaptorina;
    k.keyMs = [];
    let t0 = null;
    document.querySelector('.xterm-helper-textarea').addEventListener('keydown', () => { t0 = performance.now(); }, true);
    k.terminal.onWriteParsed(() => { if (t0 !== null) { k.keyMs.push(performance.now() - t0); t0 = null; } });
  });
  for (let k = 0; k < 20; k++) {
    await page.keyboard.press(k % 2 === 0 ? '1' : '5');
    await sleep(60);
  }
  const ms = (await page.evaluate(() => window.kaptorina.keyMs)).sort((a, b) => a - b);
  return ms;
}

let keyTimes = [];
const { server, url } = await serveSite(site);
for (const kind of ['chromium', 'firefox']) {
  if (!findBrowser(kind)) {
    console.log(`${kind}: not on PATH, not measured`);
    continue;
  }
  const times = [];
  keyTimes = [];
  for (let i = 0; i < LOADS; i++) {
    const { browser, close } = await launchBrowser(puppeteer, kind);
    const page = await openPage(browser);
    await page.goto(`${url}index.html`, { waitUntil: 'domcontentloaded' });
    times.push(await titleShownAt(page));
    if (i === 0) keyTimes = await keyToFrame(page);
    await close();
  }
  times.sort((a, b) => a - b);
  const mid = times[Math.floor(LOADS / 2)];
  console.log(`${kind}: navigation to title screen, median ${mid.toFixed(0)} ms ` +
              `(min ${times[0].toFixed(0)}, max ${times[LOADS - 1].toFixed(0)}, ${LOADS} loads)`);
  if (keyTimes.length > 0) {
    console.log(`${kind}: key to its frame, median ${keyTimes[Math.floor(keyTimes.length / 2)].toFixed(1)} ms ` +
                `(max ${keyTimes[keyTimes.length - 1].toFixed(1)}, ${keyTimes.length} keys)`);
  }
}
server.close();
