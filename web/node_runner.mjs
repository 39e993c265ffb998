// Runs the program's .wasm under node's node:wasi in the terminal that node
// was started in: the tests' way of driving the module like the native
// program. Usage: node node_runner.mjs kaptorina.wasm
//
// WASI has no termios, so the runner sets raw mode (the modes the native
// terminal layer sets) with stty, and restores what it found at the end.
// node leaves the descriptor of the terminal, shared with the shell, in
// non-blocking mode once it touches process.stdin; the runner never does,
// and hands the module a standard input opened anew, which blocks.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import tty from 'node:tty';
import { WASI } from 'node:wasi';

const [wasmPath] = process.argv.slice(2);
if (!wasmPath) {
  process.stderr.write('usage: node node_runner.mjs kaptorina.wasm\n');
  process.exit(2);
}

const RAW = ['-echo', '-echonl', '-icanon', '-iexten', '-isig', '-ixon', '-icrnl', '-inlcr', '-igncr',
             '-istrip', '-brkint', '-opost', 'min', '1', 'time', '0'];
const stty = (...args) => spawnSync('stty', args, { stdio: ['inherit', 'pipe', 'inherit'], encoding: 'utf8' });

let saved = null;
if (tty.isatty(0)) {
  const got = stty('-g');
  if (got.status === 0) {
    saved = got.stdout.trim();
    stty(...RAW);
  }
}
let restored = false;
const restore = () => {
  if (saved !== null && !restored) stty(saved);
  restored = true;
};
process.on('exit', restore);

let input = 0;
try {
  input = fs.openSync('/proc/self/fd/0', 'r');
} catch {
  // no /proc: standard input as it is
}

const env = {};
for (const name of ['COLORTERM', 'NO_COLOR']) {
  if (process.env[name] !== undefined) env[name] = process.env[name];
}
const wasi = new WASI({ version: 'preview1', args: ['kaptorina'], env, stdin: input, stdout: 1, stderr: 2,
                        returnOnExit: true });
let status = 1;
try {
  const module = await WebAssembly.compile(fs.readFileSync(wasmPath));
  // node 18 (Debian 12's) has no getImportObject yet.
  const imports = wasi.getImportObject ? wasi.getImportObject() : { wasi_snapshot_preview1: wasi.wasiImport };
  const instance = await WebAssembly.instantiate(module, imports);
  status = wasi.start(instance);
} catch (e) {
  restore();
  process.stderr.write(`kaptorina: ${e && e.stack ? e.stack : e}\n`);
  status = 70;
}
restore();
process.exitCode = status;
