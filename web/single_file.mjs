// Makes the single file of the page: index.html with its stylesheet, its
// scripts and the module inside it, which opens from disk (file://) and
// offline, where a page may not fetch the files next to it.
//
// Usage: node single_file.mjs SITE_DIR OUT.html
import fs from 'node:fs';
import path from 'node:path';

const [site, out] = process.argv.slice(2);
if (!site || !out) {
  process.stderr.write('usage: node single_file.mjs SITE_DIR OUT.html\n');
  process.exit(2);
}
const read = (name) => fs.readFileSync(path.join(site, name), 'utf8');
// Inside <script> and <style> only their own end tag is special.
const inScript = (text) => text.replace(/<\/(script)/gi, '<\\/$1');
const inStyle = (text) => text.replace(/<\/(style)/gi, '<\\/$1');

let html = read('index.html');
let found = 0;
html = html.replace(/<link rel="stylesheet" href="([^"]+)">/g, (_, name) => {
  found++;
  return `<style>\n${inStyle(read(name))}\n</style>`;
});
html = html.replace(/<script src="([^"]+)"><\/script>/g, (_, name) => {
  found++;
  return `<script>\n${inScript(read(name))}\n</script>`;
});
if (found !== 4) throw new Error(`index.html: expected 1 stylesheet and 3 scripts, found ${found} references`);
const wasm = fs.readFileSync(path.join(site, 'kaptorina.wasm')).toString('base64').replace(/.{1,120}/g, '$&\n');
const module = `<script type="application/octet-stream" id="kaptorina-module">\n${wasm}</script>\n`;
const at = html.indexOf('<script>');
html = html.slice(0, at) + module + html.slice(at);
fs.writeFileSync(out, html);
