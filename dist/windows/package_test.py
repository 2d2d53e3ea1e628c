#!/usr/bin/env python3
"""Checks the zip package against the staged game folder, and the game's executable.

    package_test.py ZIP STAGED_FOLDER OBJDUMP [--max-bytes N] FILE...

FILE... are the names the package must hold, no more and no fewer.
"""
import argparse
import datetime
import os
import re
import struct
import subprocess
import sys
import unittest
import zipfile

# Known DLLs: those Windows always takes from its own folder, whatever lies beside the
# program. The game may import nothing else (winmm, msimg32, comctl32 and version are not
# among them).
SYSTEM_DLLS = {
    "advapi32.dll", "comdlg32.dll", "gdi32.dll", "imm32.dll", "kernel32.dll", "msvcrt.dll",
    "ole32.dll", "oleaut32.dll", "shell32.dll", "shlwapi.dll", "user32.dll",
}

args = None


class ZipPackage(unittest.TestCase):
    def test_holds_the_game_folder_file_for_file(self):
        with zipfile.ZipFile(args.zip) as archive:
            names = archive.namelist()
            self.assertCountEqual(names, ["Sdvigayki/" + f for f in args.files])
            for name in names:
                with open(os.path.join(args.staged, name.split("/", 1)[1]), "rb") as f:
                    self.assertEqual(archive.read(name), f.read(), name)

    def test_entries_are_dated_by_the_sources(self):
        # SOURCE_DATE_EPOCH when set; else the date of the commit the package was built
        # at, which may lie behind the checkout's latest when commits came after the build.
        if os.environ.get("SOURCE_DATE_EPOCH"):
            epochs = [os.environ["SOURCE_DATE_EPOCH"]]
        else:
            epochs = subprocess.run(["git", "log", "-50", "--format=%ct"], cwd=os.environ["SDV_SOURCE_DIR"],
                                    check=True, capture_output=True, text=True).stdout.split()
        # A zip entry holds the time to two seconds, without a zone: the package writes UTC.
        allowed = {datetime.datetime.fromtimestamp(int(e) // 2 * 2, datetime.timezone.utc) for e in epochs}
        with zipfile.ZipFile(args.zip) as archive:
            dates = {datetime.datetime(*entry.date_time, tzinfo=datetime.timezone.utc)
                     for entry in archive.infolist()}
        self.assertEqual(len(dates), 1, f"the entries have several dates: {sorted(dates)}")
        self.assertIn(dates.pop(), allowed, "not the date of SOURCE_DATE_EPOCH or of a recent commit")

    def test_texts_open_in_notepad(self):
        for name in [f for f in args.files if f.endswith(".txt")]:
            with open(os.path.join(args.staged, name), "rb") as f:
                raw = f.read()
            self.assertNotRegex(raw, rb"(?<!\r)\n", f"{name}: a line ends without CR")

    def test_readme_tells_to_unpack_first_in_both_languages(self):
        with open(os.path.join(args.staged, "README.txt"), "rb") as f:
            raw = f.read()
        self.assertTrue(raw.startswith(b"\xef\xbb\xbf"), "no UTF-8 byte order mark")
        text = raw[3:].decode("utf-8")
        for needed in ("Сдвигайки", "Sdvigayki", "custom1.bmp", "custom15.bmp", "customall.bmp",
                       "распакуйте папку Sdvigayki из архива целиком", "unpack the whole Sdvigayki folder"):
            self.assertIn(needed, text)

    def test_the_face_comes_with_its_licence_and_source(self):
        if "sserifer.fon" not in args.files:
            self.skipTest("the build has no sserifer.fon (Debian package fonts-wine)")
        with open(os.path.join(args.staged, "sserifer.fon"), "rb") as f:
            self.assertEqual(f.read(2), b"MZ", "not a font resource file")
        with open(os.path.join(args.staged, "sserifer-LICENSE.txt"), encoding="utf-8") as f:
            licence = f.read()
        for needed in ("GNU LESSER GENERAL PUBLIC LICENSE", "Version 2.1", "fonts/sserifer.sfd",
                       "https://gitlab.winehq.org/wine/wine"):
            self.assertIn(needed, licence)
        with open(os.path.join(args.staged, "README.txt"), encoding="utf-8-sig") as f:
            self.assertIn("sserifer-LICENSE.txt", f.read())


class GameExecutable(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.exe = os.path.join(args.staged, "sdvigayki.exe")
        cls.headers = subprocess.run([args.objdump, "-p", "-h", cls.exe], check=True,
                                     capture_output=True, text=True).stdout

    def header(self, name):
        found = re.search(rf"^{name}\s+\S+\s+\(([^)]*)\)", self.headers, re.MULTILINE)
        return found.group(1) if found else None

    def test_is_a_64_bit_windows_gui_program(self):
        self.assertEqual(self.header("Magic"), "PE32+")
        self.assertEqual(self.header("Subsystem"), "Windows GUI")

    def test_needs_no_dll_beyond_the_system(self):
        dlls = {d.lower() for d in re.findall(r"DLL Name: (\S+)", self.headers)}
        self.assertIn("kernel32.dll", dlls)
        self.assertEqual(dlls - SYSTEM_DLLS, set())

    def test_carries_its_resources_and_stays_small(self):
        self.assertTrue(re.search(r"^\s*\d+ \.rsrc\s", self.headers, re.MULTILINE), "no resource section")
        if args.max_bytes:
            self.assertLessEqual(os.path.getsize(self.exe), args.max_bytes)


class LoadConfiguration(unittest.TestCase):
    """Both programs tell the loader to take their imports, and their imports' imports,
    from the system's folder only: DependentLoadFlags of their load configuration."""

    def test_both_programs_take_their_dlls_from_the_system_folder(self):
        for name in [f for f in args.files if f.endswith(".exe")]:
            with self.subTest(program=name):
                exe = os.path.join(args.staged, name)
                headers = subprocess.run([args.objdump, "-p", exe], check=True,
                                         capture_output=True, text=True).stdout
                entry = re.search(r"^Entry a ([0-9a-f]+) ([0-9a-f]+) Load Configuration Directory", headers,
                                  re.MULTILINE)
                self.assertIsNotNone(entry, "objdump shows no load-configuration entry")
                rva, size = int(entry.group(1), 16), int(entry.group(2), 16)
                self.assertGreaterEqual(size, 0x50, "no load configuration, or one too short for its flags")
                with open(exe, "rb") as f:
                    data = f.read()
                pe = struct.unpack_from("<I", data, 0x3C)[0]
                sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
                offset = None
                for s in range(sections):
                    vsize, vaddr, raw_size, raw_at = struct.unpack_from("<4I", data, pe + 24 + optional_size + 40 * s + 8)
                    if vaddr <= rva < vaddr + min(vsize, raw_size):
                        offset = raw_at + rva - vaddr
                self.assertIsNotNone(offset, "the load configuration lies outside the file's sections")
                self.assertEqual(struct.unpack_from("<I", data, offset)[0], size, "its Size is not the entry's")
                # DependentLoadFlags, at 0x4E: LOAD_LIBRARY_SEARCH_SYSTEM32.
                self.assertEqual(struct.unpack_from("<H", data, offset + 0x4E)[0], 0x800)


def main():
    global args
    parser = argparse.ArgumentParser()
    parser.add_argument("zip")
    parser.add_argument("staged")
    parser.add_argument("objdump")
    parser.add_argument("--max-bytes", type=int)
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    result = unittest.main(argv=[sys.argv[0], "-v"], exit=False).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
