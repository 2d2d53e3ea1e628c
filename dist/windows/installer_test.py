#!/usr/bin/env python3
"""Installs the game with its installer under Wine, checks what it put in place, then
uninstalls it beside a player's custom picture set and checks what is left.

    installer_test.py SETUP_EXE STAGED_FOLDER VERSION PUBLISHER FILE...

Runs inside the Wine prefix of scripts/wine_tests.sh (SDV_WINE and WINEPREFIX).
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

INSTALL_DIR = r"C:\Program Files\Sdvigayki"
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Sdvigayki"
SHORTCUT = r"C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Сдвигайки.lnk"
CUSTOM_SET = [f"custom{k}.bmp" for k in range(1, 16)] + ["customall.bmp"]

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message, file=sys.stderr)


def host_path(windows_path):
    """Where a path on drive C: of the prefix lies on this machine."""
    drive, rest = windows_path.split(":\\", 1)
    assert drive.upper() == "C"
    return os.path.join(os.environ["WINEPREFIX"], "drive_c", *rest.split("\\"))


def windows_path(path):
    """A path on this machine as Windows programs under Wine name it (drive Z: is /)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wine(*args):
    return subprocess.run([os.environ["SDV_WINE"], *args], capture_output=True, timeout=120)


def shortcut_fields(path):
    """The target, working folder and icon of a Shell Link (.lnk) file."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 0x4C or struct.unpack_from("<I", data, 0)[0] != 0x4C:
        raise ValueError(f"{path}: not a Shell Link file")
    flags, = struct.unpack_from("<I", data, 0x14)
    fields = {}
    at = 0x4C
    if flags & 0x01:                      # HasLinkTargetIDList
        at += 2 + struct.unpack_from("<H", data, at)[0]
    if flags & 0x02:                      # HasLinkInfo: the target as a local path
        size, header, info_flags, _, base, _, suffix = struct.unpack_from("<7I", data, at)
        if info_flags & 0x01:
            def c_string(offset):
                return data[at + offset:data.index(b"\0", at + offset)].decode("latin-1")
            fields["target"] = c_string(base) + c_string(suffix)
        at += size
    unicode = flags & 0x80
    # StringData, in this order, each there when its flag is set. Wine counts the
    # terminating null in, Windows does not.
    for name, bit in (("name", 0x04), ("relative_path", 0x08), ("working_dir", 0x10),
                      ("arguments", 0x20), ("icon_location", 0x40)):
        if flags & bit:
            count, = struct.unpack_from("<H", data, at)
            at += 2
            size = count * (2 if unicode else 1)
            fields[name] = data[at:at + size].decode("utf-16-le" if unicode else "latin-1").rstrip("\0")
            at += size
    return fields


def registry_values(key, scratch):
    """The values of a registry key by name, or None when the key is missing."""
    exported = os.path.join(scratch, "key.reg")
    if os.path.exists(exported):
        os.remove(exported)
    if wine("reg", "export", key, windows_path(exported), "/y").returncode != 0:
        return None
    with open(exported, "rb") as f:
        text = f.read().decode("utf-16")
    values = {}
    for line in text.splitlines():
        if not line.startswith('"'):
            continue
        name, _, value = line[1:].partition('"=')
        if value.startswith('"'):
            values[name] = value[1:-1].replace('\\"', '"').replace("\\\\", "\\")
        elif value.startswith("dword:"):
            values[name] = int(value[6:], 16)
        else:
            values[name] = value
    return values


def main():
    if len(sys.argv) < 6:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    if not os.environ.get("SDV_WINE") or not os.environ.get("WINEPREFIX"):
        print("installer_test.py: run through scripts/wine_tests.sh", file=sys.stderr)
        return 2
    setup, staged, version, publisher, files = *sys.argv[1:5], sys.argv[5:]
    installed = files + ["uninstall.exe"]
    folder = host_path(INSTALL_DIR)
    scratch = tempfile.mkdtemp()
    try:
        result = wine(setup, "/S")
        check(result.returncode == 0, f"the installer exited with {result.returncode}")

        check(sorted(os.listdir(folder)) == sorted(installed) if os.path.isdir(folder) else False,
              f"{INSTALL_DIR} holds {sorted(os.listdir(folder)) if os.path.isdir(folder) else 'nothing'}")
        for name in files:
            path = os.path.join(folder, name)
            if os.path.exists(path):
                with open(path, "rb") as got, open(os.path.join(staged, name), "rb") as want:
                    check(got.read() == want.read(), f"{name} is not the packaged file")

        link = host_path(SHORTCUT)
        check(os.path.isfile(link), f"no shortcut {SHORTCUT}")
        if os.path.isfile(link):
            fields = shortcut_fields(link)
            game = INSTALL_DIR + r"\sdvigayki.exe"
            check(fields.get("working_dir", "").lower() == INSTALL_DIR.lower(),
                  f"the shortcut starts in {fields.get('working_dir')!r}")
            check(fields.get("target", "").lower() == game.lower(),
                  f"the shortcut points at {fields.get('target')!r}")
            check(fields.get("icon_location", "").lower() == game.lower(),
                  f"the shortcut's icon is {fields.get('icon_location')!r}")

        entry = registry_values(UNINSTALL_KEY, scratch) or {}
        quiet = f'"{INSTALL_DIR}\\uninstall.exe" /S'
        expected = {
            "DisplayName": "Сдвигайки",
            "DisplayVersion": version,
            "DisplayIcon": INSTALL_DIR + r"\sdvigayki.exe,0",
            "Publisher": publisher,
            "UninstallString": f'"{INSTALL_DIR}\\uninstall.exe"',
            "QuietUninstallString": quiet,
            "NoModify": 1,
            "NoRepair": 1,
        }
        for name, value in expected.items():
            check(entry.get(name) == value, f"uninstall entry {name} is {entry.get(name)!r}, not {value!r}")
        size_kb = sum(os.path.getsize(os.path.join(folder, n)) for n in installed
                      if os.path.exists(os.path.join(folder, n))) // 1024
        check(isinstance(entry.get("EstimatedSize"), int) and abs(entry["EstimatedSize"] - size_kb) <= len(installed),
              f"EstimatedSize is {entry.get('EstimatedSize')!r} KB for {size_kb} KB installed")

        for name in CUSTOM_SET:
            with open(os.path.join(folder, name), "wb") as f:
                f.write(b"BM" + name.encode())

        # What the system runs to uninstall quietly. An NSIS uninstaller copies itself to
        # %TEMP%, starts the copy and returns at once, unless told its folder with _?=
        # (then it cannot delete itself); so this test makes the copy and waits for it.
        # _?= takes the rest of the command line unquoted, which only a batch file can
        # pass: Wine quotes an argument with spaces.
        program, _, arguments = entry.get("QuietUninstallString", quiet)[1:].partition('" ')
        copy = os.path.join(scratch, "uninstall.exe")
        shutil.copy(host_path(program), copy)
        batch = os.path.join(scratch, "uninstall.bat")
        with open(batch, "w", newline="\r\n") as f:
            f.write(f'@"{windows_path(copy)}" {arguments} _?={INSTALL_DIR}\nexit /b %ERRORLEVEL%\n')
        result = wine("cmd", "/c", windows_path(batch))
        check(result.returncode == 0, f"the uninstaller exited with {result.returncode}")

        left = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
        check(left == sorted(CUSTOM_SET), f"after uninstalling {INSTALL_DIR} holds {left}")
        check(not os.path.exists(link), "the shortcut is still there")
        check(registry_values(UNINSTALL_KEY, scratch) is None, "the uninstall entry is still there")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    print(f"{'FAILED' if failures else 'passed'}: installed, checked and uninstalled {len(installed)} files")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
