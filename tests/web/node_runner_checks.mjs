// The node runner where a test can tell it from the native program: an
// output that cannot be written ends the run with status 1 and one line;
// SIGUSR1 ends it as the signal does, the terminal's modes undone, and
// starts no inspector; SIGTSTP undoes the modes and stops it, SIGCONT
// draws the screen again. Exit status 0 when every check holds.
//
// Usage: node node_runner_checks.mjs /path/to/kaptorina-node
import { spawn } from 'node:child_process';
import fs from 'node:fs';

const [program] = process.argv.slice(2);
let failures = 0;
const fail = (what) => { failures++; console.log(`FAIL: ${what}`); };
const check = (ok, what) => { if (ok) console.log(`ok: ${what}`); else fail(what); };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const TITLE = 'Druk op een toets';
const UNDO_MODES = '\x1b[0m\x1b[?25h\x1b[?7h';

// The runner with its input a pipe held open; its output collected.
function start(stdout = 'pipe') {
  const child = spawn(program, [], { stdio: ['pipe', stdout, 'pipe'], env: { ...process.env, COLORTERM: 'truecolor' } });
  const run = { child, out: '', err: '' };
  if (child.stdout) child.stdout.on('data', (b) => { run.out += b.toString('utf8'); });
  child.stderr.on('data', (b) => { run.err += b.toString('utf8'); });
  run.ended = new Promise((resolve) => child.on('exit', (status, signal) => resolve({ status, signal })));
  return run;
}
async function until(test, what, timeout = 10000) {
  const deadline = Date.now() + timeout;
  while (!test()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(20);
  }
}
const count = (text, part) => text.split(part).length - 1;
const stateOf = (pid) => fs.readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /, '')[0];

async function failingOutput() {
  const full = fs.openSync('/dev/full', 'w');
  const run = start(full);
  fs.closeSync(full);
  const end = await run.ended;
  check(end.status === 1, `an output that cannot be written ends the run with status 1 (got ${end.status} ${end.signal})`);
  check(/^kaptorina: de uitvoer naar de terminal mislukt: No space left on device\n$/.test(run.err),
        `with one line on standard error (${JSON.stringify(run.err)})`);
}

async function userSignal() {
  const run = start();
  await until(() => run.out.includes(TITLE), 'the title');
  run.child.kill('SIGUSR1');
  const end = await run.ended;
  check(end.signal === 'SIGUSR1', `SIGUSR1 ends the runner as the signal does (got ${end.status} ${end.signal})`);
  check(run.out.endsWith(UNDO_MODES), 'the modes undone before it ends');
  check(!/debugger|inspector/i.test(run.err), `no inspector started (${JSON.stringify(run.err)})`);
}

async function suspendAndContinue() {
  const run = start();
  await until(() => run.out.includes(TITLE), 'the title');
  const before = run.out.length;
  run.child.kill('SIGTSTP');
  // The bytes written before the stop may reach this end of the pipe only
  // after the stop is seen: wait for both.
  await until(() => stateOf(run.child.pid) === 'T' && run.out.length - before >= UNDO_MODES.length,
              'the stop, and the modes undone before it');
  await sleep(50);  // anything written past the undo would be here by now
  check(run.out.slice(before) === UNDO_MODES, 'SIGTSTP undoes the modes and stops the runner');
  run.child.kill('SIGCONT');
  await until(() => count(run.out, TITLE) === 2, 'the title drawn again');
  check(true, 'SIGCONT draws the screen again');
  run.child.stdin.write('\r');
  await until(() => run.out.includes('H O O F D M E N U'), 'the main menu');
  check(true, 'a key after SIGCONT reaches the program');
  run.child.stdin.write('9');
  const end = await run.ended;
  check(end.status === 0, `the run then ends with status 0 (got ${end.status} ${end.signal})`);
}

try {
  await failingOutput();
  await userSignal();
  await suspendAndContinue();
} catch (e) {
  fail(e.stack || String(e));
}
console.log(failures === 0 ? 'node runner: every check passed' : `node runner: ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
