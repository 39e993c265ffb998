// The page's size and speed: the .wasm and the whole page (every file the
// page loads), raw and gzip-compressed, and the time from navigation to the
// title screen in headless Chromium (median of several loads, each in a
// fresh browser profile, so nothing is cached).
//
// Usage: node bench/web_measure.mjs build/web   (after make web)
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

const build = path.resolve(process.argv[2] || 'build/web');
const site = path.join(build, 'site');
const puppeteer = createRequire(path.join(build, 'npm', 'package.json'))('puppeteer-core');

const size = (files) => files.reduce((t, f) => {
  const b = fs.readFileSync(path.join(site, f));
  return [t[0] + b.length, t[1] + zlib.gzipSync(b, { level: 9 }).length];
}, [0, 0]);
const kB = (n) => `${(n / 1000).toFixed(0)} kB`;
const [wasmRaw, wasmGz] = size(['kaptorina.wasm']);
const [pageRaw, pageGz] = size(fs.readdirSync(site));
console.log(`kaptorina.wasm: ${kB(wasmRaw)} raw, ${kB(wasmGz)} gzip`);
console.log(`page (${fs.readdirSync(site).length} files): ${kB(pageRaw)} raw, ${kB(pageGz)} gzip`);

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };
const server = http.createServer((req, res) => {
  const file = path.join(site, path.normalize(new URL(req.url, 'http://x').pathname.slice(1) || 'index.html'));
  if (!file.startsWith(site + path.sep) || !fs.existsSync(file)) { res.writeHead(404).end(); return; }
  res.writeHead(200, { 'content-type': TYPES[path.extname(file)] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(res);
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const url = `http://127.0.0.1:${server.address().port}/`;
const chromium = execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], { encoding: 'utf8' }).trim();

const times = [];
for (let i = 0; i < 7; i++) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kap-bench-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  if (process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromium, headless: false, args,
                                           defaultViewport: { width: 1280, height: 900 } });
  const page = await browser.newPage();
  await page.goto(url, { waitUntil: 'domcontentloaded' });
  const t = await (await page.waitForFunction(() => {
    const k = window.kaptorina;
    if (!k) return false;
    const b = k.terminal.buffer.active;
    for (let r = 0; r < 25; r++) if (b.getLine(r).translateToString().includes('Druk op een toets')) return performance.now();
    return false;
  }, { polling: 'raf', timeout: 10000 })).jsonValue();
  times.push(t);
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
server.close();
times.sort((a, b) => a - b);
console.log(`navigation to title screen: median ${times[3].toFixed(0)} ms (min ${times[0].toFixed(0)}, max ${times[6].toFixed(0)}, 7 loads)`);
