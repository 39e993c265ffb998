"""What the install, package and release tests share: running an installed
binary with keys from a pipe, the files a tree holds, and what a Debian
package of the program holds."""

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


# The files of the Debian package with their modes; every folder is
# drwxr-xr-x and everything is root's.
PACKAGE_FILES = {
    "./usr/bin/kaptorina": "-rwxr-xr-x",
    "./usr/share/man/man1/kaptorina.1.gz": "-rw-r--r--",
    "./usr/share/doc/kaptorina/copyright": "-rw-r--r--",
    "./usr/share/doc/kaptorina/changelog.gz": "-rw-r--r--",
}
PACKAGE_FIELDS = ("Maintainer", "Section", "Priority", "Description", "Installed-Size")


def deb_field(deb, name):
    p = subprocess.run(["dpkg-deb", "--field", deb, name], capture_output=True, text=True, check=True)
    return p.stdout.strip()


def check_deb_control(test, deb, version, arch):
    """The control fields a package of the program has."""
    info = subprocess.run(["dpkg-deb", "--info", deb], capture_output=True, text=True, check=True).stdout
    for line in ("Package: kaptorina", "Version: " + version, "Architecture: " + arch):
        test.assertIn("\n " + line + "\n", info)
    for name in PACKAGE_FIELDS:
        test.assertNotEqual(deb_field(deb, name), "", name)


def check_deb_files(test, deb):
    """The package's files, owned by root, with the usual modes."""
    listing = subprocess.run(["dpkg-deb", "--contents", deb], capture_output=True, text=True,
                             check=True).stdout.splitlines()
    files = {}
    for line in listing:
        mode, owner, _size, _date, _time, path = line.split(None, 5)
        test.assertEqual(owner, "root/root", path)
        if mode.startswith("d"):
            test.assertEqual(mode, "drwxr-xr-x", path)
        else:
            files[path] = mode
    test.assertEqual(files, PACKAGE_FILES)
