// The web release opened as its users open it, in Debian's chromium
// (headless, through puppeteer-core): a page from a web server on 127.0.0.1
// ("http:PATH") or a file straight from disk ("file:PATH"), each until the
// title screen shows. Exit status 0 when every page showed it.
//
// Usage: node dist_page.mjs ROOT NPM_DIR (http:PATH | file:PATH)...
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { puppeteerIn, serveSite, titleShownAt } from '../web/page_host.mjs';

const [root, npm, ...pages] = process.argv.slice(2);
let chromium = '';
try { chromium = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim(); } catch { /* none */ }
if (!chromium) { console.log('FAIL: no chromium on PATH'); process.exit(1); }
const { server, url: origin } = await serveSite(path.resolve(root));
// Headless in a new empty profile, without the background connections a
// closed network refuses; as root only with --no-sandbox, which it needs.
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kap-dist-chromium-'));
const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
              '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteerIn(npm).launch({ executablePath: chromium, headless: false, args });
const close = async () => {
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
};
let failures = 0;
try {
  for (const target of pages) {
    const [how, rel] = [target.slice(0, target.indexOf(':')), target.slice(target.indexOf(':') + 1)];
    const url = how === 'http' ? origin + rel : pathToFileURL(path.join(root, rel)).href;
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    try {
      await page.goto(url);
      const at = await titleShownAt(page);
      console.log(`ok: ${target}: title screen shown after ${Math.round(at)} ms`);
    } catch (e) {
      failures++;
      console.log(`FAIL: ${target}: no title screen (${e.message}) ${errors.join('; ')}`);
    }
    await page.close();
  }
} finally {
  await close();
  server.close();
}
process.exit(failures ? 1 : 0);
