"""kaptorina.exe asked what it is, under wine: --help and --version answer
on standard output with status 0, an unknown argument gets its line and the
usage line on standard error with status 2; none of them takes over the
console.

    python3 wine_arguments.py kaptorina.exe wine-run PREFIX console_probe.exe
"""

import os
import re
import subprocess
import sys

from winelib import end_wineserver, prepare_prefix

USAGE = "gebruik: kaptorina [--help | --version]\n"


def version():
    """The project's version, from the one place it is set."""
    top = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "CMakeLists.txt")
    with open(top) as f:
        return re.search(r"project\(kaptorina VERSION (\S+)", f.read()).group(1)


def main():
    exe, wine_run, prefix = (os.path.abspath(a) for a in sys.argv[1:4])
    prepare_prefix(wine_run, prefix)
    failures = []
    cases = [
        # arguments, status, standard output, standard error (None: not compared)
        (["--version"], 0, "kaptorina %s\n" % version(), ""),
        (["--help"], 0, None, ""),
        (["--versie"], 2, "", "kaptorina: onbekend argument '--versie'\n" + USAGE),
    ]
    try:
        for args, status, out, err in cases:
            label = "kaptorina.exe " + " ".join(args)
            p = subprocess.run([wine_run, prefix, exe] + args, stdin=subprocess.DEVNULL, capture_output=True,
                               timeout=120)
            # A Windows program's text output ends its lines with CR LF.
            got_out = p.stdout.decode(errors="replace").replace("\r\n", "\n")
            got_err = p.stderr.decode(errors="replace").replace("\r\n", "\n")
            if p.returncode != status:
                failures.append("%s: exit status: expected %d, got %d" % (label, status, p.returncode))
            if out is not None and got_out != out:
                failures.append("%s: standard output: expected %r, got %r" % (label, out, got_out))
            if out is None and not (got_out.startswith(USAGE) and "--version" in got_out):
                failures.append("%s: a short usage on standard output, got %r" % (label, got_out))
            if got_err != err:
                failures.append("%s: standard error: expected %r, got %r" % (label, err, got_err))
    finally:
        end_wineserver(prefix)
    for f in failures:
        print("FAIL:", f)
    if failures:
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
