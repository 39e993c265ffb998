// The few WASI functions the program's module imports, for a web page.
//
// Standard output goes to a callback (the page's terminal); standard input
// is a queue of bytes that the page fills from its terminal's keys. A wait
// for a key (poll_oneoff with nothing queued) suspends the module with
// JavaScript Promise Integration (WebAssembly.Suspending), on the page's own
// thread: no Worker, no SharedArrayBuffer, no special headers. Everything
// else answers at once.
'use strict';

class KaptorinaHost {
  static ERRNO = { SUCCESS: 0, AGAIN: 6, BADF: 8, INVAL: 28, NOSYS: 52, SPIPE: 70 };

  constructor({ env = {}, args = ['kaptorina'], write }) {
    this.env = Object.entries(env).map(([k, v]) => `${k}=${v}`);
    this.args = args;
    this.write = write;          // (Uint8Array) => void
    this.input = [];             // queued chunks of bytes
    this.inputFlags = 0;         // fd 0's flags (NONBLOCK = 4)
    this.wake = null;            // resolves a suspended wait
    this.memory = null;
  }

  // Bytes typed on the page.
  type(bytes) {
    if (bytes.length === 0) return;
    this.input.push(bytes);
    if (this.wake) this.wake();
  }

  get queued() { return this.input.reduce((n, c) => n + c.length, 0); }

  view() { return new DataView(this.memory.buffer); }
  bytes() { return new Uint8Array(this.memory.buffer); }

  // Runs the module to its end; resolves to its exit status.
  async run(module) {
    if (typeof WebAssembly.Suspending !== 'function' || typeof WebAssembly.promising !== 'function') {
      throw new Error('this browser has no WebAssembly JavaScript Promise Integration');
    }
    const instance = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: this.imports() });
    this.memory = instance.exports.memory;
    const start = WebAssembly.promising(instance.exports._start);
    try {
      await start();
      return 0;
    } catch (e) {
      if (e instanceof KaptorinaHost.Exit) return e.status;
      throw e;
    }
  }

  imports() {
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

    // Moves queued input into the iovecs; returns the count.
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
          const ready = s.tag === 0 ? s.expired : (s.tag === 1 ? (s.fd === 0 && this.input.length > 0) : true);
          if (!ready) continue;
          const p = outPtr + n * 32;
          for (let k = 0; k < 32; k++) w.setUint8(p + k, 0);
          w.setBigUint64(p, s.userdata, true);
          w.setUint16(p + 8, (s.tag !== 0 && s.fd !== 0 && s.fd !== 1) ? E.BADF : 0, true);
          w.setUint8(p + 10, s.tag);
          if (s.tag === 1) w.setBigUint64(p + 16, BigInt(this.queued), true);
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

    return {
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
      fd_write: (fd, iovs, iovsLen, nwrittenPtr) => {
        const v = this.view(); let total = 0; const parts = [];
        for (let i = 0; i < iovsLen; i++) {
          const ptr = v.getUint32(iovs + i * 8, true); const len = v.getUint32(iovs + i * 8 + 4, true);
          parts.push(this.bytes().slice(ptr, ptr + len)); total += len;
        }
        if (fd === 1) for (const p of parts) this.write(p);
        else if (fd === 2) for (const p of parts) console.warn(new TextDecoder().decode(p));
        else return E.BADF;
        v.setUint32(nwrittenPtr, total, true);
        return E.SUCCESS;
      },
      fd_read: new WebAssembly.Suspending((fd, iovs, iovsLen, nreadPtr) => {
        if (fd !== 0) return E.BADF;
        const finish = () => { this.view().setUint32(nreadPtr, readInto(iovs, iovsLen), true); return E.SUCCESS; };
        if (this.input.length > 0) return finish();
        if ((this.inputFlags & 4) !== 0) return E.AGAIN;
        return new Promise((resolve) => { this.wake = () => { this.wake = null; resolve(finish()); }; });
      }),
      poll_oneoff: new WebAssembly.Suspending(pollOneoff),
      proc_exit: (status) => { throw new KaptorinaHost.Exit(status); },
      random_get: (ptr, len) => { crypto.getRandomValues(this.bytes().subarray(ptr, ptr + len)); return E.SUCCESS; },
      sched_yield: () => E.SUCCESS,
    };
  }
}

KaptorinaHost.Exit = class extends Error {
  constructor(status) { super(`exit ${status}`); this.status = status; }
};
