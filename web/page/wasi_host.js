// The host of the program's module: the few WASI functions it imports, and
// the small functions its setjmp/longjmp lowering calls (invoke_*). The page
// and the node runner both run the module on it.
//
// Standard output goes to a callback (the page's terminal, or node's);
// standard input is a queue of bytes that the caller fills (type) and may
// end (endInput). A wait for a key (fd_read or poll_oneoff with nothing
// queued) pauses the module with binaryen's Asyncify: the module's call
// stack is saved into its memory and the call to _start returns; when a key
// or the clock comes, _start is called again and the stack is rebuilt up to
// the wait, which then returns what it found. All of it on the caller's own
// thread, in every browser with WebAssembly: no Worker, no
// SharedArrayBuffer, no special headers, and nothing newer than WebAssembly
// 1.0 with mutable globals.
//
// A WASI command module wraps each of its own exports but _start in its
// constructors and destructors, so the host never calls one while the
// program runs: the function table (for invoke_*), the memory and the
// Asyncify exports binaryen adds are all it uses.
'use strict';

class KaptorinaHost {
  static ERRNO = { SUCCESS: 0, AGAIN: 6, BADF: 8, INVAL: 28, NOSYS: 52, SPIPE: 70 };

  constructor({ env = {}, args = ['kaptorina'], write, warn = (text) => console.warn(text) }) {
    this.env = Object.entries(env).map(([k, v]) => `${k}=${v}`);
    this.args = args;
    this.write = write;          // (Uint8Array) => void; may throw when the output fails
    this.warn = warn;            // standard error's text
    this.input = [];             // queued chunks of bytes
    this.inputEnded = false;     // no more bytes after the queued ones
    this.inputFlags = 0;         // fd 0's flags (NONBLOCK = 4)
    this.wake = null;            // resolves a paused wait
    this.memory = null;
    this.exports = null;
    this.pending = null;         // the promise a paused wait waits for
    this.resumed = undefined;    // what it resolved to, for the wait's second call
  }

  // Bytes typed.
  type(bytes) {
    if (bytes.length === 0 || this.inputEnded) return;
    this.input.push(bytes);
    if (this.wake) this.wake();
  }

  // The input is closed: reads find its end once the queue is empty.
  endInput() {
    this.inputEnded = true;
    if (this.wake) this.wake();
  }

  get queued() { return this.input.reduce((n, c) => n + c.length, 0); }

  view() { return new DataView(this.memory.buffer); }
  bytes() { return new Uint8Array(this.memory.buffer); }

  // Runs the module to its end; resolves to its exit status.
  async run(module) {
    const instance = await WebAssembly.instantiate(module, this.imports(module));
    const x = instance.exports;
    this.exports = x;
    this.memory = x.memory;
    if (typeof x.asyncify_get_state !== 'function') throw new Error('the module is not built for this host (no Asyncify)');
    // Asyncify's data, in the room the module keeps for it: [where the next
    // saved byte goes, where the room ends], then the saved stack. The room
    // is 32 KiB (web/wait_stack.cpp).
    const data = x.kap_wait_stack.value;
    const v = this.view();
    v.setUint32(data, data + 8, true);
    v.setUint32(data + 4, data + 32 * 1024, true);
    this.data = data;
    try {
      for (;;) {
        x._start();
        if (x.asyncify_get_state() !== 1) return 0;  // returned, not paused
        x.asyncify_stop_unwind();
        this.resumed = await this.pending;
        this.pending = null;
        x.asyncify_start_rewind(data);  // the saved stack is read back from its end
      }
    } catch (e) {
      if (e instanceof KaptorinaHost.Exit) return e.status;
      throw e;
    }
  }

  // A function that may wait: on its first call it either answers at once or
  // hands a promise, and then the module's stack is saved; on the second
  // call (the stack being rebuilt) it gives what the promise resolved to.
  waits(fn) {
    return (...args) => {
      const x = this.exports;
      if (x.asyncify_get_state() === 2) {
        x.asyncify_stop_rewind();
        return this.resumed;
      }
      const result = fn(...args);
      if (!(result instanceof Promise)) return result;
      this.pending = result;
      x.asyncify_start_unwind(this.data);
      return 0;
    };
  }

  imports(module) {
    const E = KaptorinaHost.ERRNO;
    const strings = (list, ptrs, buf) => {
      const v = this.view(); const b = this.bytes(); const enc = new TextEncoder();
      for (const s of list) {
        v.setUint32(ptrs, buf, true); ptrs += 4;
        const e = enc.encode(s); b.set(e, buf); b[buf + e.length] = 0; buf += e.length + 1;
      }
      return E.SUCCESS;
    };
    const sizes = (list, countPtr, sizePtr) => {
      const v = this.view(); const enc = new TextEncoder();
      v.setUint32(countPtr, list.length, true);
      v.setUint32(sizePtr, list.reduce((n, s) => n + enc.encode(s).length + 1, 0), true);
      return E.SUCCESS;
    };
    const now = (id) => BigInt(Math.round((id === 0 ? Date.now() : performance.now()) * 1e6));
    const readable = () => this.input.length > 0 || this.inputEnded;

    // Moves queued input into the iovecs; returns the count (0 at the end).
    const readInto = (iovs, iovsLen) => {
      const v = this.view(); const b = this.bytes(); let total = 0;
      for (let i = 0; i < iovsLen && this.input.length > 0; i++) {
        let ptr = v.getUint32(iovs + i * 8, true); let len = v.getUint32(iovs + i * 8 + 4, true);
        while (len > 0 && this.input.length > 0) {
          const chunk = this.input[0]; const n = Math.min(len, chunk.length);
          b.set(chunk.subarray(0, n), ptr);
          ptr += n; len -= n; total += n;
          if (n === chunk.length) this.input.shift(); else this.input[0] = chunk.subarray(n);
        }
      }
      return total;
    };

    const pollOneoff = (inPtr, outPtr, nsubs, neventsPtr) => {
      const v = this.view();
      const subs = [];
      for (let i = 0; i < nsubs; i++) {
        const p = inPtr + i * 48;
        const tag = v.getUint8(p + 8);
        const sub = { userdata: v.getBigUint64(p, true), tag };
        if (tag === 0) {
          const id = v.getUint32(p + 16, true); const timeout = v.getBigUint64(p + 24, true);
          const abs = (v.getUint16(p + 40, true) & 1) !== 0;
          sub.ms = Math.max(0, Number((abs ? timeout - now(id) : timeout)) / 1e6);
        } else {
          sub.fd = v.getUint32(p + 16, true);
        }
        subs.push(sub);
      }
      const answer = () => {
        const w = this.view(); let n = 0;
        for (const s of subs) {
          const ready = s.tag === 0 ? s.expired : (s.tag === 1 ? (s.fd === 0 && readable()) : true);
          if (!ready) continue;
          const p = outPtr + n * 32;
          for (let k = 0; k < 32; k++) w.setUint8(p + k, 0);
          w.setBigUint64(p, s.userdata, true);
          w.setUint16(p + 8, (s.tag !== 0 && s.fd !== 0 && s.fd !== 1) ? E.BADF : 0, true);
          w.setUint8(p + 10, s.tag);
          if (s.tag === 1) {
            w.setBigUint64(p + 16, BigInt(this.queued), true);
            if (this.inputEnded && this.input.length === 0) w.setUint16(p + 24, 1, true);  // hung up
          }
          n++;
        }
        w.setUint32(neventsPtr, n, true);
        return n;
      };
      const clocks = subs.filter((s) => s.tag === 0);
      const soonest = clocks.length ? Math.min(...clocks.map((s) => s.ms)) : Infinity;
      if (soonest === 0) for (const s of clocks) s.expired = s.ms === 0;
      if (answer() > 0 || subs.length === 0) return E.SUCCESS;
      // Nothing ready: the module waits here until a key or the clock.
      return new Promise((resolve) => {
        let timer = null;
        const done = () => {
          this.wake = null;
          if (timer !== null) clearTimeout(timer);
          answer();
          resolve(E.SUCCESS);
        };
        this.wake = done;
        if (soonest !== Infinity) {
          timer = setTimeout(() => { for (const s of clocks) s.expired = s.ms <= soonest; done(); }, soonest);
        }
      });
    };

    const fdRead = (fd, iovs, iovsLen, nreadPtr) => {
      if (fd !== 0) return E.BADF;
      const finish = () => { this.view().setUint32(nreadPtr, readInto(iovs, iovsLen), true); return E.SUCCESS; };
      if (readable()) return finish();
      if ((this.inputFlags & 4) !== 0) return E.AGAIN;
      return new Promise((resolve) => { this.wake = () => { this.wake = null; resolve(finish()); }; });
    };

    const fdWrite = (fd, iovs, iovsLen, nwrittenPtr) => {
      const v = this.view(); let total = 0; const parts = [];
      for (let i = 0; i < iovsLen; i++) {
        const ptr = v.getUint32(iovs + i * 8, true); const len = v.getUint32(iovs + i * 8 + 4, true);
        parts.push(this.bytes().slice(ptr, ptr + len)); total += len;
      }
      if (fd === 1) for (const p of parts) this.write(p);
      else if (fd === 2) for (const p of parts) this.warn(new TextDecoder().decode(p));
      else return E.BADF;
      v.setUint32(nwrittenPtr, total, true);
      return E.SUCCESS;
    };

    const wasi = {
      args_get: (ptrs, buf) => strings(this.args, ptrs, buf),
      args_sizes_get: (c, s) => sizes(this.args, c, s),
      environ_get: (ptrs, buf) => strings(this.env, ptrs, buf),
      environ_sizes_get: (c, s) => sizes(this.env, c, s),
      clock_time_get: (id, _precision, ptr) => { this.view().setBigUint64(ptr, now(id), true); return E.SUCCESS; },
      fd_close: () => E.SUCCESS,
      fd_seek: () => E.SPIPE,
      fd_fdstat_get: (fd, ptr) => {
        if (fd > 2) return E.BADF;
        const v = this.view();
        for (let k = 0; k < 24; k++) v.setUint8(ptr + k, 0);
        v.setUint8(ptr, 2);  // a character device
        v.setUint16(ptr + 2, fd === 0 ? this.inputFlags : 0, true);
        v.setBigUint64(ptr + 8, 0xffffffffn, true);
        return E.SUCCESS;
      },
      fd_fdstat_set_flags: (fd, flags) => {
        if (fd !== 0) return E.NOSYS;
        this.inputFlags = flags;
        return E.SUCCESS;
      },
      fd_write: fdWrite,
      fd_read: this.waits(fdRead),
      poll_oneoff: this.waits(pollOneoff),
      proc_exit: (status) => { throw new KaptorinaHost.Exit(status); },
      random_get: (ptr, len) => { crypto.getRandomValues(this.bytes().subarray(ptr, ptr + len)); return E.SUCCESS; },
      sched_yield: () => E.SUCCESS,
    };

    // A longjmp is a host exception that unwinds the module's frames up to
    // the invoke_* call of the function that set its landing; the module has
    // recorded where it goes before the throw.
    const longjmp = KaptorinaHost.LONGJMP;
    const env = { kap_throw_longjmp: () => { throw longjmp; } };
    for (const { module: from, name, kind } of WebAssembly.Module.imports(module)) {
      if (from !== 'env' || kind !== 'function' || !name.startsWith('invoke_')) continue;
      // invoke_<result><parameters>: the function's index, then its arguments.
      const none = name[7] === 'j' ? 0n : (name[7] === 'v' ? undefined : 0);
      env[name] = (index, ...args) => {
        try {
          return this.exports.__indirect_function_table.get(index)(...args);
        } catch (e) {
          if (e !== longjmp) throw e;
          return none;
        }
      };
    }
    return { wasi_snapshot_preview1: wasi, env };
  }
}

KaptorinaHost.Exit = class extends Error {
  constructor(status) { super(`exit ${status}`); this.status = status; }
};
// What a longjmp throws: one object, told from every other exception by identity.
KaptorinaHost.LONGJMP = Object.freeze({ longjmp: true });

if (typeof module === 'object' && module.exports) module.exports = KaptorinaHost;
