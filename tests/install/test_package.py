"""The Debian package that CPack makes of the build tree: its name, its
control fields, Depends against the libraries the binary really needs, the
files with their owners and modes, the compressed manual page and
changelog, and the packaged program started and ended with keys from a pipe.

    python3 test_package.py CPACK BUILD_DIR VERSION MAN_PAGE COPYRIGHT
"""

import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

from checks import STOP, check_deb_control, check_deb_files, deb_field, run_with_keys

CPACK, BUILD, VERSION, PAGE, COPYRIGHT = sys.argv[1:6]


def output(*cmd):
    return subprocess.run(cmd, check=True, capture_output=True, text=True).stdout


def owning_package(lib):
    """The Debian package that ships a shared library, found by its path as
    the dynamic linker resolved it (with or without the merged /usr)."""
    real = os.path.realpath(lib)
    candidates = [lib, real] + [p[len("/usr"):] for p in (lib, real) if p.startswith("/usr/")]
    for path in candidates:
        p = subprocess.run(["dpkg", "-S", path], capture_output=True, text=True)
        if p.returncode == 0:
            return p.stdout.split(":")[0].strip()
    raise AssertionError("no package ships " + lib)


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="kap-deb-")
        subprocess.run([CPACK, "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", cls.tmp],
                       cwd=BUILD, check=True, stdout=subprocess.DEVNULL)
        cls.arch = output("dpkg", "--print-architecture").strip()
        cls.debs = sorted(f for f in os.listdir(cls.tmp) if f.endswith(".deb"))
        cls.deb = os.path.join(cls.tmp, "kaptorina_%s_%s.deb" % (VERSION, cls.arch))
        cls.root = os.path.join(cls.tmp, "root")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def field(self, name):
        return deb_field(self.deb, name)

    def test_name_and_control_fields(self):
        self.assertEqual(self.debs, [os.path.basename(self.deb)])
        check_deb_control(self, self.deb, VERSION, self.arch)

    def test_depends_names_every_library_the_binary_needs(self):
        binary = os.path.join(self.root, "usr/bin/kaptorina")
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]", output("readelf", "-d", binary))
        depends = self.field("Depends")
        if not needed:
            self.assertEqual(depends, "", "a static binary depends on nothing")
            return
        listing = output("ldd", binary)
        resolved = dict(re.findall(r"^\s*(\S+) => (/\S+)", listing, re.M))
        # The dynamic loader is listed by its path alone.
        resolved.update((os.path.basename(p), p) for p in re.findall(r"^\s*(/\S+) \(", listing, re.M))
        libs = [resolved[name] for name in needed]
        entries = [e.strip() for e in depends.split(",")]
        for e in entries:  # a package, with the lowest version its symbols need where known
            self.assertRegex(e, r"^[a-z0-9.+-]+( \(>= [^)]+\))?$")
        self.assertEqual({e.split()[0] for e in entries}, {owning_package(lib) for lib in libs})

    def test_files_owners_and_modes(self):
        check_deb_files(self, self.deb)

    def test_manual_page_and_changelog_compressed_as_debian_keeps_them(self):
        for name in ("man/man1/kaptorina.1.gz", "doc/kaptorina/changelog.gz"):
            with open(os.path.join(self.root, "usr/share", name), "rb") as f:
                header = f.read(10)
            self.assertEqual(header[3] & 0x08, 0, name + ": no file name in the gzip header")
            self.assertEqual(header[4:8], b"\0\0\0\0", name + ": no time stamp in the gzip header")
            self.assertEqual(header[8], 2, name + ": compressed at the highest level")
        with gzip.open(os.path.join(self.root, "usr/share/man/man1/kaptorina.1.gz")) as page, \
                open(PAGE, "rb") as built:
            self.assertEqual(page.read(), built.read())
        with gzip.open(os.path.join(self.root, "usr/share/doc/kaptorina/changelog.gz"), "rt") as f:
            changelog = f.read()
        self.assertTrue(changelog.startswith("kaptorina (%s) unstable; urgency=medium\n" % VERSION), changelog)
        self.assertRegex(changelog, r"\n -- .+ <.+>  \w{3}, \d{2} \w{3} \d{4} \d{2}:\d{2}:\d{2} \+0000\n$")
        with open(os.path.join(self.root, "usr/share/doc/kaptorina/copyright"), "rb") as packaged, \
                open(COPYRIGHT, "rb") as source:
            self.assertEqual(packaged.read(), source.read())

    def test_packaged_program_is_stripped_and_runs(self):
        binary = os.path.join(self.root, "usr/bin/kaptorina")
        self.assertNotIn(".symtab", output("readelf", "-S", binary))
        status, out, err = run_with_keys(binary, "xy9")
        self.assertEqual((status, err), (0, ""))
        self.assertIn(STOP, out)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
