// The page's size and speed: the .wasm and the whole page (every file the
// page loads), raw and gzip-compressed, and the time from navigation to the
// title screen in headless Chromium (median of several loads, each in a
// fresh browser profile, so nothing is cached).
//
// Usage: node bench/web_measure.mjs build/web   (after make web)
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import { findChromium, launchChromium, puppeteerIn, serveSite, titleShownAt } from '../tests/web/page_host.mjs';

const build = path.resolve(process.argv[2] || 'build/web');
const site = path.join(build, 'site');
const puppeteer = puppeteerIn(path.join(build, 'npm'));

const size = (files) => files.reduce((t, f) => {
  const b = fs.readFileSync(path.join(site, f));
  return [t[0] + b.length, t[1] + zlib.gzipSync(b, { level: 9 }).length];
}, [0, 0]);
const kB = (n) => `${(n / 1000).toFixed(0)} kB`;
const [wasmRaw, wasmGz] = size(['kaptorina.wasm']);
const [pageRaw, pageGz] = size(fs.readdirSync(site));
console.log(`kaptorina.wasm: ${kB(wasmRaw)} raw, ${kB(wasmGz)} gzip`);
console.log(`page (${fs.readdirSync(site).length} files): ${kB(pageRaw)} raw, ${kB(pageGz)} gzip`);

const { server, url } = await serveSite(site);
const chromium = findChromium();
if (!chromium) throw new Error('no chromium on PATH');

const times = [];
for (let i = 0; i < 7; i++) {
  const { browser, close } = await launchChromium(puppeteer, chromium);
  const page = await browser.newPage();
  await page.goto(url, { waitUntil: 'domcontentloaded' });
  const t = await titleShownAt(page);
  times.push(t);
  await close();
}
server.close();
times.sort((a, b) => a - b);
console.log(`navigation to title screen: median ${times[3].toFixed(0)} ms (min ${times[0].toFixed(0)}, max ${times[6].toFixed(0)}, 7 loads)`);
