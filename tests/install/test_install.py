"""cmake --install into a temporary DESTDIR: the files in their places, the
manual page found by man, the installed program started and ended with keys
from a pipe; then make uninstall removes exactly what was installed.

    python3 test_install.py CMAKE BUILD_DIR MAN_PAGE MAKEFILE
"""

import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

from checks import STOP, TITLE, files_under, run_with_keys

CMAKE, BUILD, PAGE, MAKEFILE = sys.argv[1:5]
PREFIX = "usr/local"
INSTALLED = {
    PREFIX + "/bin/kaptorina": 0o755,
    PREFIX + "/share/man/man1/kaptorina.1": 0o644,
    PREFIX + "/share/doc/kaptorina/copyright": 0o644,
}


def install(dest):
    env = dict(os.environ, DESTDIR=dest)
    subprocess.run([CMAKE, "--install", BUILD, "--prefix", "/" + PREFIX], env=env, check=True,
                   stdout=subprocess.DEVNULL)


class Install(unittest.TestCase):
    def setUp(self):
        self.dest = tempfile.mkdtemp(prefix="kap-install-")
        self.addCleanup(shutil.rmtree, self.dest)
        install(self.dest)

    def test_files_in_their_places(self):
        self.assertEqual(files_under(self.dest), set(INSTALLED))
        for path, mode in INSTALLED.items():
            self.assertEqual(stat.S_IMODE(os.stat(os.path.join(self.dest, path)).st_mode), mode, path)
        with open(PAGE, "rb") as built, open(os.path.join(self.dest, PREFIX, "share/man/man1/kaptorina.1"), "rb") as page:
            self.assertEqual(page.read(), built.read())

    def test_man_finds_the_page(self):
        man_dir = os.path.join(self.dest, PREFIX, "share/man")
        p = subprocess.run(["man", "-w", "kaptorina"], env=dict(os.environ, MANPATH=man_dir),
                           capture_output=True, text=True)
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertEqual(p.stdout.strip(), os.path.join(man_dir, "man1/kaptorina.1"))

    def test_installed_program_starts_and_ends(self):
        binary = os.path.join(self.dest, PREFIX, "bin/kaptorina")
        # A key ends the title pause, the main menu takes one key away, "9" stops.
        status, out, err = run_with_keys(binary, "xy9")
        self.assertEqual((status, err), (0, ""))
        self.assertIn(STOP, out)
        # No keys at all: the end of the input ends the run at the title screen.
        status, out, err = run_with_keys(binary, "")
        self.assertEqual((status, err), (0, ""))
        self.assertIn(TITLE, out)
        self.assertNotIn(STOP, out)


class Uninstall(unittest.TestCase):
    def test_removes_what_was_installed_and_nothing_else(self):
        dest = tempfile.mkdtemp(prefix="kap-uninstall-")
        self.addCleanup(shutil.rmtree, dest)
        install(dest)
        # A file of someone else's beside ours stays, and so do the shared folders.
        other = os.path.join(dest, PREFIX, "bin/other")
        with open(other, "w") as f:
            f.write("not ours\n")
        # make uninstall reads the manifest of the release tree; give it ours.
        tree = os.path.join(dest, "tree")
        os.makedirs(os.path.join(tree, "build/release"))
        shutil.copy(os.path.join(BUILD, "install_manifest.txt"), os.path.join(tree, "build/release"))
        p = subprocess.run(["make", "-s", "-C", tree, "-f", MAKEFILE, "uninstall", "DESTDIR=" + dest],
                           capture_output=True, text=True)
        self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
        left = {f for f in files_under(dest) if not f.startswith("tree/")}
        self.assertEqual(left, {PREFIX + "/bin/other"})
        self.assertFalse(os.path.exists(os.path.join(dest, PREFIX, "share/doc/kaptorina")))
        self.assertTrue(os.path.isdir(os.path.join(dest, PREFIX, "share/man/man1")))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
