"""The release in dist/ as make dist packs it: the files and SHA256SUMS; each
archive's members sorted, root's, with the commit's time; and each program
started as its users start it: the static Linux program alone in an empty
root, the aarch64 one under qemu-user without a sysroot, the Windows one
under wine, the page and the single file in headless Chromium.

    python3 test_dist.py SOURCE_DIR VERSION MAN_PAGE NPM_DIR WINEPREFIX [TEST ...]

NPM_DIR is where the web build installed puppeteer-core; WINEPREFIX the
wine prefix to run the .exe in (made on first use).
"""

import gzip
import io
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time
import unittest
import zipfile

from checks import check_deb_control, check_deb_files, deb_field

SRC, VERSION, PAGE, NPM, WINEPREFIX = (sys.argv[1:6] + [""] * 5)[:5]
DIST = os.path.join(SRC, "dist")
HERE = os.path.dirname(os.path.abspath(__file__))
VERSION_LINE = "kaptorina %s\n" % VERSION
LINUX = {"x86_64": ("amd64", "X86-64"), "aarch64": ("arm64", "AArch64")}  # Debian's name, readelf's
WINDOWS = "kaptorina-%s-windows-x86_64" % VERSION
WEB = "kaptorina-%s-web" % VERSION


def epoch():
    """The time every member carries: what make dist took."""
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    return int(subprocess.run(["git", "-C", SRC, "log", "-1", "--format=%ct"], capture_output=True, text=True,
                              check=True).stdout)


def linux_name(cpu):
    return "kaptorina-%s-linux-%s" % (VERSION, cpu)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def run(cmd, **kw):
    p = subprocess.run(cmd, capture_output=True, timeout=120, **kw)
    return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")


def unpack_program(cpu, folder):
    """The program of the Linux archive for cpu, written into folder as an
    executable; its path."""
    program = os.path.join(folder, "kaptorina")
    with open(program, "wb") as f:
        f.write(tar_member(cpu, "kaptorina"))
    os.chmod(program, 0o755)
    return program


def tar_member(cpu, name):
    with tarfile.open(os.path.join(DIST, linux_name(cpu) + ".tar.gz")) as t:
        return t.extractfile("%s/%s" % (linux_name(cpu), name)).read()


def deb_member(deb, path):
    """One file of a package's data, read with dpkg-deb."""
    data = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], capture_output=True, check=True).stdout
    with tarfile.open(fileobj=io.BytesIO(data)) as t:
        return t.extractfile(path).read()


class Files(unittest.TestCase):
    def test_every_artefact_and_its_sum(self):
        artefacts = sorted(["%s.tar.gz" % linux_name(cpu) for cpu in LINUX]
                           + ["kaptorina_%s_%s.deb" % (VERSION, deb) for deb, _ in LINUX.values()]
                           + [WINDOWS + ".zip", WEB + ".zip"])
        self.assertEqual(sorted(os.listdir(DIST)), sorted(artefacts + ["SHA256SUMS"]))
        with open(os.path.join(DIST, "SHA256SUMS")) as f:
            self.assertEqual(sorted(line.split()[1] for line in f), artefacts)
        status, out, err = run(["sha256sum", "--strict", "-c", "SHA256SUMS"], cwd=DIST)
        self.assertEqual(status, 0, out + err)


class Linux(unittest.TestCase):
    def test_archives_members_owners_modes_and_times(self):
        for cpu in LINUX:
            with self.subTest(cpu=cpu):
                top = linux_name(cpu)
                path = os.path.join(DIST, top + ".tar.gz")
                header = read(path)[:10]
                self.assertEqual((header[3] & 0x08, header[4:8]), (0, b"\0\0\0\0"), "no name, no time in gzip")
                with tarfile.open(path) as t:
                    members = t.getmembers()
                names = [m.name for m in members]
                self.assertEqual(names, [top] + ["%s/%s" % (top, n) for n in
                                                 ("README", "copyright", "kaptorina", "kaptorina.1")])
                modes = {top: 0o755, top + "/kaptorina": 0o755}
                for m in members:
                    self.assertEqual((m.uid, m.gid, m.mtime), (0, 0, epoch()), m.name)
                    self.assertEqual(m.mode, modes.get(m.name, 0o644), m.name)
                self.assertEqual(tar_member(cpu, "kaptorina.1"), read(PAGE))
                self.assertEqual(tar_member(cpu, "copyright"), read(os.path.join(SRC, "packaging/copyright")))
                readme = tar_member(cpu, "README").decode()
                self.assertIn("kaptorina %s for Linux (%s)" % (VERSION, cpu), readme)

    def test_programs_fully_static_and_stripped(self):
        # Read from the ELF headers alone: ldd cannot look into an aarch64 program here.
        for cpu, (_deb, machine) in LINUX.items():
            with self.subTest(cpu=cpu), tempfile.TemporaryDirectory() as tmp:
                program = os.path.join(tmp, "kaptorina")
                with open(program, "wb") as f:
                    f.write(tar_member(cpu, "kaptorina"))
                _, header, _ = run(["readelf", "-hW", program])
                self.assertRegex(header, r"Machine:\s+.*%s" % machine)
                self.assertIn("EXEC (Executable file)", header)
                _, segments, _ = run(["readelf", "-lW", program])
                self.assertNotIn("INTERP", segments, "no dynamic loader")
                self.assertNotIn("DYNAMIC", segments, "no shared library")
                _, sections, _ = run(["readelf", "-SW", program])
                self.assertNotIn(".symtab", sections)
                self.assertNotIn(".debug_", sections)

    def test_x86_64_program_alone_in_an_empty_root(self):
        with tempfile.TemporaryDirectory() as root:
            unpack_program("x86_64", root)
            self.assertEqual(os.listdir(root), ["kaptorina"])
            path = os.environ.get("PATH", "/usr/bin:/bin") + ":/usr/sbin:/sbin"
            if os.geteuid() == 0:
                cmd = [shutil.which("chroot", path=path), root, "/kaptorina", "--version"]
            else:  # a root of its own in a user namespace
                cmd = [shutil.which("unshare", path=path), "--map-root-user", "--root=" + root, "/kaptorina",
                       "--version"]
            # Nothing from outside: no environment, no terminal.
            self.assertEqual(run(cmd, env={}, stdin=subprocess.DEVNULL), (0, VERSION_LINE, ""))

    def test_aarch64_program_under_qemu_without_a_sysroot(self):
        with tempfile.TemporaryDirectory() as tmp:
            program = unpack_program("aarch64", tmp)
            qemu = shutil.which("qemu-aarch64") or shutil.which("qemu-aarch64-static")
            self.assertIsNotNone(qemu, "qemu-user is not installed")
            env = {k: v for k, v in os.environ.items() if not k.startswith("QEMU_")}
            self.assertEqual(run([qemu, program, "--version"], env=env, cwd=tmp), (0, VERSION_LINE, ""))


class Debian(unittest.TestCase):
    def test_packages_fields_files_and_program(self):
        for cpu, (arch, _machine) in LINUX.items():
            with self.subTest(arch=arch):
                deb = os.path.join(DIST, "kaptorina_%s_%s.deb" % (VERSION, arch))
                check_deb_control(self, deb, VERSION, arch)
                self.assertEqual(deb_field(deb, "Depends"), "", "the static program needs no other package")
                check_deb_files(self, deb)
                # The same program as the archive's, and the same manual page.
                self.assertEqual(deb_member(deb, "./usr/bin/kaptorina"), tar_member(cpu, "kaptorina"))
                self.assertEqual(gzip.decompress(deb_member(deb, "./usr/share/man/man1/kaptorina.1.gz")),
                                 read(PAGE))
                data = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], capture_output=True, check=True).stdout
                with tarfile.open(fileobj=io.BytesIO(data)) as t:
                    for m in t.getmembers():
                        self.assertEqual(m.mtime, epoch(), m.name)


def check_zip_members(test, path, top):
    """Sorted, with the commit's time in UTC, no owners or local times (no
    extra fields), and the usual modes; returns the names."""
    with zipfile.ZipFile(path) as z:
        infos = z.infolist()
    names = [i.filename for i in infos]
    test.assertEqual(names, sorted(names))
    test.assertEqual(names[0], top + "/")
    # DOS times count in steps of 2 s: zip rounds an odd second up.
    dos_times = {time.gmtime(epoch() // 2 * 2)[:6], time.gmtime((epoch() + 1) // 2 * 2)[:6]}
    for i in infos:
        test.assertIn(i.date_time, dos_times, i.filename)
        test.assertEqual(i.extra, b"", i.filename)
        mode = (i.external_attr >> 16) & 0o777
        test.assertEqual(mode, 0o755 if i.filename.endswith("/") else 0o644, i.filename)
    return names


class Windows(unittest.TestCase):
    def test_zip_text_and_stripped_program(self):
        path = os.path.join(DIST, WINDOWS + ".zip")
        names = check_zip_members(self, path, WINDOWS)
        self.assertEqual(names, [WINDOWS + "/", WINDOWS + "/LEESMIJ.txt", WINDOWS + "/kaptorina.exe"])
        with zipfile.ZipFile(path) as z:
            text = z.read(WINDOWS + "/LEESMIJ.txt")
            exe = z.read(WINDOWS + "/kaptorina.exe")
        self.assertEqual(text.count(b"\n"), text.count(b"\r\n"), "Windows line ends throughout")
        words = text.decode("utf-8")
        for said in ("kaptorina %s voor Windows" % VERSION, "kaptorina %s for Windows" % VERSION,
                     "weerstanden", "resistors"):
            self.assertIn(said, words)
        # The PE file header: x86-64, the commit's time as its link time
        # (strip writes SOURCE_DATE_EPOCH there), no symbol table.
        pe = int.from_bytes(exe[0x3C:0x40], "little")
        self.assertEqual(exe[pe:pe + 4], b"PE\0\0")
        machine, sections, stamp, symbols_at, symbols = (int.from_bytes(exe[pe + 4 + a:pe + 4 + b], "little")
                                                         for a, b in ((0, 2), (2, 4), (4, 8), (8, 12), (12, 16)))
        self.assertEqual((machine, stamp, symbols_at, symbols), (0x8664, epoch(), 0, 0))
        table = pe + 24 + int.from_bytes(exe[pe + 20:pe + 22], "little")
        names = [exe[table + 40 * k:table + 40 * k + 8].rstrip(b"\0") for k in range(sections)]
        self.assertIn(b".text", names)
        self.assertFalse([n for n in names if n.startswith(b"/") or b"debug" in n], names)

    def test_program_from_the_zip_under_wine(self):
        with tempfile.TemporaryDirectory() as tmp:
            with zipfile.ZipFile(os.path.join(DIST, WINDOWS + ".zip")) as z:
                z.extractall(tmp)
            exe = os.path.join(tmp, WINDOWS, "kaptorina.exe")
            status, out, err = run([os.path.join(SRC, "cmake/wine-run"), WINEPREFIX, exe, "--version"],
                                   stdin=subprocess.DEVNULL)
            self.assertEqual((status, out.replace("\r\n", "\n")), (0, VERSION_LINE), err)


class Web(unittest.TestCase):
    def test_zip_holds_the_page_folder_and_the_single_file(self):
        path = os.path.join(DIST, WEB + ".zip")
        names = check_zip_members(self, path, WEB)
        site = os.path.join(SRC, "build/web/site")
        expected = {WEB + "/", WEB + "/README", WEB + "/kaptorina.html", WEB + "/site/"}
        for top, dirs, files in os.walk(site):
            rel = os.path.relpath(top, site)
            prefix = WEB + "/site/" + ("" if rel == "." else rel + "/")
            expected.update(prefix + d + "/" for d in dirs)
            expected.update(prefix + f for f in files)
        self.assertEqual(set(names), expected)
        self.assertIn(WEB + "/site/index.html", names)
        with zipfile.ZipFile(path) as z:
            for name in names:
                if name.startswith(WEB + "/site/") and not name.endswith("/"):
                    self.assertEqual(z.read(name), read(os.path.join(site, name[len(WEB + "/site/"):])), name)
            self.assertEqual(z.read(WEB + "/kaptorina.html"), read(os.path.join(SRC, "build/web/kaptorina.html")))

    def test_page_and_single_file_show_the_title_screen(self):
        with tempfile.TemporaryDirectory() as tmp:
            with zipfile.ZipFile(os.path.join(DIST, WEB + ".zip")) as z:
                z.extractall(tmp)
            root = os.path.join(tmp, WEB)
            pages = ["http:site/index.html", "file:kaptorina.html"]
            status, out, err = run(["node", os.path.join(HERE, "dist_page.mjs"), root, NPM] + pages)
            self.assertEqual(status, 0, out + err)
            self.assertEqual(out.count("title screen shown"), len(pages), out)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[6:], verbosity=2)
