#!/usr/bin/env python3
"""Checks the zip package against the staged game folder, and the game's executable.

    package_test.py ZIP STAGED_FOLDER OBJDUMP [--max-bytes N] FILE...

FILE... are the names the package must hold, no more and no fewer.
"""
import argparse
import os
import re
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

    def test_readme_opens_in_notepad_in_both_languages(self):
        with open(os.path.join(args.staged, "README.txt"), "rb") as f:
            raw = f.read()
        self.assertTrue(raw.startswith(b"\xef\xbb\xbf"), "no UTF-8 byte order mark")
        self.assertNotRegex(raw, rb"(?<!\r)\n", "a line ends without CR")
        text = raw[3:].decode("utf-8")
        for needed in ("Сдвигайки", "Sdvigayki", "custom1.bmp", "custom15.bmp", "customall.bmp"):
            self.assertIn(needed, text)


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
