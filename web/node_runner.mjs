// Runs the program's .wasm under node's node:wasi in the terminal that node
// was started in: the tests' way of driving the module like the native
// program. Usage: node node_runner.mjs kaptorina.wasm
//
// WASI has no termios, so the runner sets raw mode (the modes the native
// terminal layer sets) with stty, and restores what it found at the end.
// node leaves the descriptor of the terminal, shared with the shell, in
// non-blocking mode once it touches process.stdin; the runner never does,
// and hands the module a standard input opened anew, which blocks.
//
// The module runs in a worker thread, so that this thread stays free for
// signals: SIGTERM, SIGHUP, SIGINT and SIGQUIT from outside end the run with
// the terminal restored (colours reset, cursor shown, auto-wrap on, the
// modes found), and then end the runner as the signal does. (The native
// program takes SIGINT and SIGQUIT as the break; the runner cannot hand a
// signal to the module.)
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import tty from 'node:tty';
import { WASI } from 'node:wasi';
import { Worker, isMainThread, parentPort, workerData } from 'node:worker_threads';

if (!isMainThread) {
  const { wasmPath, input, env } = workerData;
  const wasi = new WASI({ version: 'preview1', args: ['kaptorina'], env, stdin: input, stdout: 1, stderr: 2,
                          returnOnExit: true });
  // node 18 (Debian 12's) has no getImportObject yet.
  const imports = wasi.getImportObject ? wasi.getImportObject() : { wasi_snapshot_preview1: wasi.wasiImport };
  const instance = await WebAssembly.instantiate(await WebAssembly.compile(fs.readFileSync(wasmPath)), imports);
  parentPort.postMessage({ status: wasi.start(instance) });
  process.exit(0);
}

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
for (const name of ['COLORTERM', 'TERM', 'NO_COLOR']) {
  if (process.env[name] !== undefined) env[name] = process.env[name];
}

// The bytes that undo the program's modes, as the terminal's emergency path.
const EMERGENCY_RESTORE = '\x1b[0m\x1b[?25h\x1b[?7h';
for (const sig of ['SIGTERM', 'SIGHUP', 'SIGINT', 'SIGQUIT']) {
  process.on(sig, () => {
    try { fs.writeSync(1, EMERGENCY_RESTORE); } catch { /* the terminal is gone */ }
    restore();
    process.removeAllListeners(sig);
    process.kill(process.pid, sig);
  });
}

const worker = new Worker(new URL(import.meta.url), { workerData: { wasmPath, input, env } });
let status = 70;
worker.on('message', (m) => { status = m.status; });
worker.on('error', (e) => {
  restore();
  process.stderr.write(`kaptorina: ${e && e.stack ? e.stack : e}\n`);
});
worker.on('exit', () => {
  restore();
  process.exit(status);
});
