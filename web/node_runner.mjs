// Runs the program's .wasm in the terminal that node was started in, on the
// same host as the page (page/wasi_host.js): a test tool, the tests' way of
// driving the module like the native program. Usage:
//   node node_runner.mjs kaptorina.wasm
//
// WASI has no termios, so the runner sets raw mode (the modes the native
// terminal layer sets) with stty, and restores what it found at the end.
// node leaves the descriptor of the terminal, shared with the shell, in
// non-blocking mode once it touches process.stdin; the runner never does,
// and reads a standard input opened anew, which blocks, in node's thread
// pool.
//
// As the native program: an output that cannot be written ends the run with
// the terminal's modes as found, one line on standard error and status 1;
// SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1 and SIGUSR2 from outside end
// the run with the terminal restored (colours reset, cursor shown, auto-wrap
// on, the modes found) and then end the runner as the signal does (the
// native program takes SIGINT and SIGQUIT as the break; the runner cannot
// hand a signal to the module); SIGTSTP restores the terminal and stops,
// and SIGCONT sets the modes again and draws the screen again.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import net from 'node:net';
import tty from 'node:tty';
import { webcrypto } from 'node:crypto';

const KaptorinaHost = createRequire(import.meta.url)('./page/wasi_host.js');
globalThis.crypto ??= webcrypto;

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

const env = {};
for (const name of ['COLORTERM', 'TERM', 'NO_COLOR']) {
  if (process.env[name] !== undefined) env[name] = process.env[name];
}

// The bytes that undo the program's modes, as the terminal's emergency path.
const EMERGENCY_RESTORE = '\x1b[0m\x1b[?25h\x1b[?7h';
const writeLast = (bytes) => {
  try { fs.writeSync(1, bytes); } catch { /* the terminal is gone */ }
};

// Everything the module wrote: its first frame is whole, each later one the
// difference to the one before, so all of it again draws the screen anew.
const written = [];
let writtenBytes = 0;
const WRITTEN_LIMIT = 64 * 1024 * 1024;

// The system's text of the error, as the native program gives strerror's:
// node's "ENOSPC: no space left on device, write" as "No space left on device".
const errorText = (e) => {
  const text = String(e && e.message ? e.message : e).replace(/^E[A-Z0-9]+: /, '').replace(/, \w+$/, '');
  return text.charAt(0).toUpperCase() + text.slice(1);
};
const failOutput = (e) => {
  restore();
  process.stderr.write(`kaptorina: de uitvoer naar de terminal mislukt: ${errorText(e)}\n`);
  process.exit(1);
};
const writeAll = (bytes) => {
  let off = 0;
  while (off < bytes.length) {
    try {
      off += fs.writeSync(1, bytes, off, bytes.length - off);
    } catch (e) {
      if (e.code === 'EAGAIN') continue;
      failOutput(e);
    }
  }
};
const host = new KaptorinaHost({
  env,
  write: (bytes) => {
    if (writtenBytes + bytes.length <= WRITTEN_LIMIT) {
      written.push(bytes);
      writtenBytes += bytes.length;
    }
    writeAll(bytes);
  },
  warn: (text) => process.stderr.write(text),
});

for (const sig of ['SIGTERM', 'SIGHUP', 'SIGINT', 'SIGQUIT', 'SIGUSR1', 'SIGUSR2']) {
  process.on(sig, () => {
    writeLast(EMERGENCY_RESTORE);
    restore();
    process.removeAllListeners(sig);
    process.kill(process.pid, sig);
  });
}
process.on('SIGTSTP', () => {
  writeLast(EMERGENCY_RESTORE);
  if (saved !== null) stty(saved);
  process.kill(process.pid, 'SIGSTOP');
});
process.on('SIGCONT', () => {
  if (saved !== null && !restored) stty(...RAW);
  if (writtenBytes <= WRITTEN_LIMIT) for (const b of written) writeAll(b);
});

// Standard input, opened anew (a terminal's own descriptor, which libuv
// may make non-blocking, is then not the shell's); its end ends the
// module's input. Read where it never keeps node from ending: a terminal
// and a pipe are watched, not read in the thread pool.
let inputFd = 0;
try {
  inputFd = fs.openSync('/proc/self/fd/0', 'r');
} catch {
  // no /proc: standard input as it is
}
const openInput = () => {
  if (tty.isatty(inputFd)) return new tty.ReadStream(inputFd);
  const st = fs.fstatSync(inputFd);
  if (st.isFIFO() || st.isSocket()) return new net.Socket({ fd: inputFd, readable: true, writable: false });
  return fs.createReadStream(null, { fd: inputFd });
};
const startInput = () => {
  let input;
  try {
    input = openInput();
  } catch {
    host.endInput();
    return;
  }
  input.on('data', (b) => host.type(Uint8Array.from(b)));
  input.on('end', () => host.endInput());
  input.on('error', () => host.endInput());
};

let status = 70;
try {
  const module = await WebAssembly.compile(fs.readFileSync(wasmPath));
  startInput();
  status = await host.run(module);
} catch (e) {
  restore();
  process.stderr.write(`kaptorina: ${e && e.stack ? e.stack : e}\n`);
}
restore();
process.exit(status);
