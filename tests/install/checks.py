"""What the install and package tests share: running an installed binary with
keys from a pipe, and the files a tree holds."""

import os
import subprocess

# UTF-8 of texts of the title and stop screens.
TITLE = "Druk op een toets......."
STOP = "PROGRAMMA GESTOPT"


def run_with_keys(binary, keys, timeout=10):
    """Runs binary with keys as its standard input (a pipe, so the end of the
    keys ends the run) and returns (status, output text, error text)."""
    p = subprocess.run([binary], input=keys.encode(), capture_output=True, timeout=timeout)
    return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")


def files_under(root):
    """Every file and symlink under root, as paths relative to it."""
    found = set()
    for top, _dirs, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(top, name), root))
    return found
