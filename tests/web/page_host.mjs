// What the page's test and the page's benchmark share: the page served on
// 127.0.0.1 only, Debian's chromium found on PATH and started headless
// (through puppeteer-core, never a downloaded browser) in a fresh profile,
// and the moment the title screen shows.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';

// puppeteer-core as npm installed it under NPM_DIR.
export const puppeteerIn = (npmDir) => createRequire(path.join(npmDir, 'package.json'))('puppeteer-core');

const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
                '.wasm': 'application/wasm' };

// Serves the files of `site` and nothing else; resolves to the server and
// its address, ending in '/'.
export async function serveSite(site) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(site, path.normalize(name));
    if (!file.startsWith(site + path.sep) || !fs.existsSync(file)) { res.writeHead(404).end(); return; }
    res.writeHead(200, { 'content-type': TYPES[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

// The path of chromium on PATH, or '' when there is none.
export function findChromium() {
  return ['chromium', 'chromium-browser'].map((n) => {
    try { return execFileSync('sh', ['-c', `command -v ${n}`], { encoding: 'utf8' }).trim(); } catch { return ''; }
  }).find((p) => p) || '';
}

// Starts chromium headless in a new empty profile, without the background
// connections a closed network refuses. `close()` ends it and removes the
// profile.
export async function launchChromium(puppeteer, chromium) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kap-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // chromium refuses root otherwise
  const browser = await puppeteer.launch({ executablePath: chromium, headless: false, args,
                                           defaultViewport: { width: 1280, height: 900 } });
  const close = async () => {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { browser, close };
}

// Waits for the title screen's prompt in the page's terminal; resolves to
// the page's clock (ms since navigation) when it was first seen.
export async function titleShownAt(page) {
  return (await page.waitForFunction(() => {
    const k = window.kaptorina;
    if (!k) return false;
    const b = k.terminal.buffer.active;
    for (let r = 0; r < 25; r++) if (b.getLine(r).translateToString().includes('Druk op een toets')) return performance.now();
    return false;
  }, { polling: 'raf', timeout: 10000 })).jsonValue();
}
