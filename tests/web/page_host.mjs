// What the page's tests and the page's benchmark share: the page served on
// 127.0.0.1 only, Debian's chromium or firefox-esr found on PATH and started
// headless through puppeteer-core (never a downloaded browser; Firefox over
// WebDriver BiDi) in a fresh profile, a page opened with or without
// JavaScript Promise Integration, and the moment the title screen shows.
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

// Serves the files of `site` and nothing else, but for the names in
// `missing` (a 404, as from a server that lacks them); resolves to the
// server and its address, ending in '/'.
export async function serveSite(site, { missing = [] } = {}) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(site, path.normalize(name));
    if (!file.startsWith(site + path.sep) || !fs.existsSync(file) || missing.includes(name)) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'content-type': TYPES[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

// The browsers the page is tested in, by the names of their Debian packages.
export const BROWSERS = {
  chromium: ['chromium', 'chromium-browser'],
  firefox: ['firefox-esr', 'firefox'],
};

// The path of the browser on PATH, or '' when there is none.
export function findBrowser(kind) {
  return BROWSERS[kind].map((n) => {
    try { return execFileSync('sh', ['-c', `command -v ${n}`], { encoding: 'utf8' }).trim(); } catch { return ''; }
  }).find((p) => p) || '';
}

// Starts the browser headless in a new empty profile, without the
// background connections a closed network refuses, and with its default
// settings otherwise (nothing that widens what a page from disk may read).
// With `jspi` false, Firefox's JavaScript Promise Integration is switched
// off too (openPage takes it away in both). `close()` ends it and removes
// the profile.
export async function launchBrowser(puppeteer, kind, { jspi = true, viewport = { width: 1280, height: 900 } } = {}) {
  const executablePath = findBrowser(kind);
  if (!executablePath) throw new Error(`no ${BROWSERS[kind].join(' or ')} on PATH`);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), `kap-${kind}-`));
  let browser;
  if (kind === 'chromium') {
    const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                  '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // chromium refuses root otherwise
    browser = await puppeteer.launch({ executablePath, headless: false, args, defaultViewport: viewport });
  } else {
    const prefs = {
      'app.update.enabled': false, 'browser.safebrowsing.malware.enabled': false,
      'browser.safebrowsing.phishing.enabled': false, 'network.captive-portal-service.enabled': false,
      'network.connectivity-service.enabled': false, 'extensions.getAddons.cache.enabled': false,
      'datareporting.policy.dataSubmissionEnabled': false, 'toolkit.telemetry.enabled': false,
    };
    if (!jspi) prefs['javascript.options.wasm_js_promise_integration'] = false;
    browser = await puppeteer.launch({ browser: 'firefox', executablePath, headless: true, userDataDir: profile,
                                       extraPrefsFirefox: prefs, defaultViewport: viewport });
  }
  const close = async () => {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { browser, close };
}

// A new page, where, with `jspi` false, WebAssembly.Suspending and
// WebAssembly.promising are gone before any of the page's scripts runs.
// `before` runs in the page's document at the same time (a test's own
// change of the browser). Page errors go to `onError`.
export async function openPage(browser, { jspi = true, before = null, onError = null } = {}) {
  const page = await browser.newPage();
  if (onError) page.on('pageerror', (e) => onError(`page error: ${e.message}`));
  if (!jspi) {
    await page.evaluateOnNewDocument(() => {
      delete WebAssembly.Suspending;
      delete WebAssembly.promising;
    });
  }
  if (before) await page.evaluateOnNewDocument(before);
  return page;
}

// Waits for the title screen's prompt in the page's terminal; resolves to
// the page's clock (ms since navigation) when it was first seen.
export async function titleShownAt(page, timeout = 15000) {
  return (await page.waitForFunction(() => {
    const k = window.kaptorina;
    if (!k || !k.terminal) return false;
    const b = k.terminal.buffer.active;
    for (let r = 0; r < 25; r++) if (b.getLine(r).translateToString().includes('Druk op een toets')) return performance.now();
    return false;
  }, { polling: 20, timeout })).jsonValue();
}
