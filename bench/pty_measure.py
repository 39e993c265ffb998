#!/usr/bin/env python3
"""Measurements of the real program in a pseudo-terminal of 80 x 25.

    python3 bench/pty_measure.py [build dir [section ...]]
                                          (default: build/bench, every section)

  startup   exec to the title screen written, for the program as built and
            linked fully statically (as the Linux release ships it), side
            by side with a C program and C++ programs that do nothing
            (alternating runs, medians)
  idle      wake-ups and CPU time while the program waits for a key
  writes    write() calls per flush over the walk through every screen
            (strace), and the bytes written
  memory    peak resident size (VmHWM) of the whole walk

The walk is tests/fixtures/walk.txt, typed one key at a time, each once the
program has answered the one before (no type-ahead).
"""

import fcntl
import os
import pty
import re
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from walkfile import walk_keys  # noqa: E402

TITLE_END = b"Druk op een toets......."
QUIET = 0.015  # seconds without output: the program waits for a key
# A lone Esc is a key only once no further byte follows it for the key
# decoder's delay (35 ms); until then the program writes nothing.
ESC_DELAY = 0.05


def spawn(argv, env_extra=None):
    """Starts argv on a fresh pty of 80 x 25; returns (pid, master fd)."""
    env = dict(os.environ, TERM="xterm-256color")
    env.pop("COLORTERM", None)
    env.pop("NO_COLOR", None)
    if env_extra:
        env.update(env_extra)
    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.execve(argv[0], argv, env)
    return pid, fd


def read_some(fd, timeout):
    r, _, _ = select.select([fd], [], [], timeout)
    if not r:
        return None
    try:
        return os.read(fd, 65536)
    except OSError:  # EIO: the other side is closed
        return b""


def read_until(fd, marker, timeout=5.0):
    seen = b""
    deadline = time.monotonic() + timeout
    while marker not in seen:
        left = deadline - time.monotonic()
        if left <= 0:
            raise RuntimeError("no %r from the program" % marker)
        data = read_some(fd, left)
        if not data:
            raise RuntimeError("the program ended before %r" % marker)
        seen += data
    return seen


def drain_until_quiet(fd, quiet=QUIET, timeout=5.0):
    """Reads until the program has written nothing for `quiet` seconds."""
    seen = b""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        data = read_some(fd, quiet)
        if data is None:
            return seen, False
        if data == b"":
            return seen, True  # ended
        seen += data
    raise RuntimeError("the program does not stop writing")


def finish(pid, fd):
    """Waits for the end of the process, reading what it still writes."""
    while True:
        data = read_some(fd, 1.0)
        if data == b"" or data is None:
            break
    _, status, usage = os.wait4(pid, 0)
    os.close(fd)
    return status, usage


def stop(pid, fd):
    os.kill(pid, signal.SIGTERM)
    return finish(pid, fd)


def run_walk(argv, at_last_key=None, quiet=QUIET):
    """Types the walk; returns (bytes read, exit status, rusage)."""
    pid, fd = spawn(argv)
    out = read_until(fd, TITLE_END)
    more, _ = drain_until_quiet(fd, quiet)
    out += more
    keys = walk_keys()
    for i, key in enumerate(keys):
        if i == len(keys) - 1 and at_last_key:
            at_last_key(pid)
        os.write(fd, key.encode("latin-1"))
        if key == "\x1b":
            time.sleep(ESC_DELAY)
        more, ended = drain_until_quiet(fd, quiet)
        out += more
        if ended:
            break
    status, usage = finish(pid, fd)
    return out, status, usage


def proc_status(pid):
    with open("/proc/%d/status" % pid) as f:
        fields = dict(line.split(":", 1) for line in f if ":" in line)
    return {k: v.strip() for k, v in fields.items()}


def proc_cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]), int(fields[12])  # utime, stime (clock ticks)


def proc_schedstat(pid):
    with open("/proc/%d/schedstat" % pid) as f:
        run_ns, wait_ns, slices = (int(x) for x in f.read().split())
    return run_ns, slices


# ---------------------------------------------------------------------------


def measure_startup(programs, empties, runs=300):
    def once_program(program):
        t0 = time.perf_counter()
        pid, fd = spawn([program])
        read_until(fd, TITLE_END)
        t1 = time.perf_counter()
        stop(pid, fd)
        return t1 - t0

    def once_empty(path):
        t0 = time.perf_counter()
        pid, fd = spawn([path])
        os.waitpid(pid, 0)
        t1 = time.perf_counter()
        os.close(fd)
        return t1 - t0

    times = {}
    for name, _ in programs:
        times[name + " (exec to title screen read)"] = []
    for name, _ in empties:
        times[name + " (exec to exit)"] = []
    for _ in range(10):  # warm the caches
        for _, path in programs:
            once_program(path)
        for _, path in empties:
            once_empty(path)
    for _ in range(runs):
        for name, path in programs:
            times[name + " (exec to title screen read)"].append(once_program(path))
        for name, path in empties:
            times[name + " (exec to exit)"].append(once_empty(path))
    print("\nStart-up in a pty, %d alternating runs each (fork + exec + first frame, ms)" % runs)
    print("  %-50s %8s %8s %8s" % ("", "median", "p10", "p90"))
    medians = {}
    for name, ts in times.items():
        ts = sorted(t * 1000 for t in ts)
        medians[name] = statistics.median(ts)
        print("  %-50s %8.3f %8.3f %8.3f" % (name, medians[name], ts[len(ts) // 10], ts[len(ts) * 9 // 10]))
    for program, _ in programs:
        prog = medians[program + " (exec to title screen read)"]
        for name, _ in empties:
            print("  %s - %s: %+.3f ms" % (program, name, prog - medians[name + " (exec to exit)"]))
    print("  (goal: within 0.5 ms of the empty C program; fully static, at or below it)")


def measure_idle(program, where, keys, seconds=5.0):
    pid, fd = spawn([program])
    read_until(fd, TITLE_END)
    drain_until_quiet(fd, quiet=0.2)
    for key in keys:
        os.write(fd, key.encode("latin-1"))
        drain_until_quiet(fd, quiet=0.2)
    before = proc_status(pid), proc_cpu_ticks(pid), proc_schedstat(pid)
    time.sleep(seconds)
    after = proc_status(pid), proc_cpu_ticks(pid), proc_schedstat(pid)
    state = after[0]["State"]
    stop(pid, fd)
    vol = int(after[0]["voluntary_ctxt_switches"]) - int(before[0]["voluntary_ctxt_switches"])
    invol = int(after[0]["nonvoluntary_ctxt_switches"]) - int(before[0]["nonvoluntary_ctxt_switches"])
    ticks = (after[1][0] - before[1][0], after[1][1] - before[1][1])
    run_ns = after[2][0] - before[2][0]
    slices = after[2][1] - before[2][1]
    print("\nIdle %s for %.1f s" % (where, seconds))
    print("  state while waiting:         %s" % state)
    print("  context switches:            %d voluntary, %d involuntary" % (vol, invol))
    print("  CPU time (utime, stime):     %d, %d ticks" % ticks)
    print("  scheduler: time on CPU       %d ns in %d time slices" % (run_ns, slices))


def measure_writes(program):
    strace = shutil.which("strace")
    if not strace:
        print("\nWrites per flush: strace is not installed, skipped")
        return
    with tempfile.TemporaryDirectory() as tmp:
        log = os.path.join(tmp, "trace")
        _, status, _ = run_walk([strace, "-qq", "-e", "trace=read,write", "-e", "signal=none",
                                 "-s", "0", "-o", log, program], quiet=0.1)  # strace slows it down
        with open(log) as f:
            calls = [line for line in f if line.startswith(("read(0", "write(1"))]
    # A flush is what the program writes between two reads of the keyboard:
    # after a key, it draws the next frame and writes it before it reads the
    # next key.
    between, writes, reads, written = [], 0, 0, 0
    count = 0
    for line in calls:
        if line.startswith("read(0"):
            reads += 1
            between.append(count)
            count = 0
        else:
            writes += 1
            count += 1
            m = re.search(r"= (\d+)$", line.strip())
            if m:
                written += int(m.group(1))
    between.append(count)
    # Before the first read: entering the program's modes, then the title.
    first, frames = between[0], between[1:]
    print("\nWrites over the walk (strace, %d keys typed)" % len(walk_keys()))
    print("  write() calls in all:                     %d, %d bytes" % (writes, written))
    print("  before the first key read (modes, title): %d" % first)
    print("  between two key reads, at most:           %d" % max(frames[:-1]))
    print("  key reads followed by no write at all:    %d (frames that changed nothing)" % frames[:-1].count(0))
    print("  after the last key (stop screen, modes):  %d" % frames[-1])
    print("  exit status:                              %d" % os.waitstatus_to_exitcode(status))


def measure_memory(program):
    hwm = {}

    def before_last_key(pid):
        hwm.update(proc_status(pid))

    out, status, _ = run_walk([program], at_last_key=before_last_key)
    print("\nMemory over the walk (%d bytes of output read from the pty)" % len(out))
    # VmHWM of the program itself; the rusage of the child would also count
    # the Python process it was forked from before the exec.
    print("  peak RSS (VmHWM) before the last key: %s" % hwm.get("VmHWM"))
    print("  resident now (VmRSS):                 %s" % hwm.get("VmRSS"))
    print("  ended with the stop screen:           %s, exit status %d"
          % (b"PROGRAMMA GESTOPT" in out, os.waitstatus_to_exitcode(status)))


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "bench")
    program = os.path.abspath(os.path.join(build, "shell", "kaptorina"))
    programs = [("kaptorina", program),
                ("kaptorina fully static", os.path.abspath(os.path.join(build, "bench", "kap_static")))]
    empties = [("empty C program", os.path.abspath(os.path.join(build, "bench", "kap_empty_c"))),
               ("empty C++ program", os.path.abspath(os.path.join(build, "bench", "kap_empty"))),
               ("empty C++ program with libstdc++",
                os.path.abspath(os.path.join(build, "bench", "kap_empty_libstdcxx")))]
    for path in [p for _, p in programs + empties]:
        if not os.access(path, os.X_OK):
            sys.exit("%s is missing: build the bench preset first (cmake --preset bench && "
                     "cmake --build --preset bench)" % path)
    sections = set(sys.argv[2:]) or {"startup", "idle", "writes", "memory"}
    if "startup" in sections:
        measure_startup(programs, empties)
    if "idle" in sections:
        measure_idle(program, "at the title screen", "")
        measure_idle(program, "at a number prompt (power in one resistor)", " 12")
    if "writes" in sections:
        measure_writes(program)
    if "memory" in sections:
        measure_memory(program)


if __name__ == "__main__":
    main()
