#!/usr/bin/env python3
"""Installs the game with its installer under Wine, checks what it put in place, then
uninstalls it, beside a player's custom picture set and without one, and checks what is
left: for the player alone (the default) and for every user (/ALLUSERS).

    installer_test.py SETUP_EXE STAGED_FOLDER VERSION PUBLISHER FILE...

Runs inside the Wine prefix of scripts/wine_tests.sh (SDV_WINE and WINEPREFIX).
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

CUSTOM_SET = [f"custom{k}.bmp" for k in range(1, 16)] + ["customall.bmp"]
UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\Sdvigayki"
DESCRIPTION = "Пятнашки 4 × 4: расставьте фишки по порядку"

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


def shell_folder(variable):
    """A folder of the prefix's user by its environment variable (%LOCALAPPDATA%, ...)."""
    result = wine("cmd", "/c", "echo", f"%{variable}%")
    return result.stdout.decode().strip()


def prefix_files():
    """Every file and folder of the prefix's drive C: but Windows' own folder."""
    root = os.path.join(os.environ["WINEPREFIX"], "drive_c")
    found = set()
    for folder, folders, files in os.walk(root):
        relative = os.path.relpath(folder, root)
        if relative == "windows":
            folders[:] = []
            continue
        found.update(os.path.join(relative, name) for name in folders + files)
    return found


# Keys that Wine's own drivers write when a program of another test first opens the sound
# output in the same prefix, which may happen while this test runs.
WINES_OWN_KEYS = (r"[HKEY_CURRENT_USER\Software\Wine\Drivers",
                  r"[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\MMDevices")


def registry_keys(scratch):
    """The names of every key in the player's and the machine's software (Wine's own
    programs add keys of their own elsewhere: the console's, the network cards'), but
    those of Wine's sound drivers."""
    keys = set()
    for root in (r"HKCU\Software", r"HKLM\Software\Microsoft\Windows\CurrentVersion"):
        exported = os.path.join(scratch, "all.reg")
        wine("reg", "export", root, windows_path(exported), "/y")
        with open(exported, "rb") as f:
            keys.update(line for line in f.read().decode("utf-16").splitlines()
                        if line.startswith("[") and not line.startswith(WINES_OWN_KEYS))
    return keys


class Install:
    """Where one kind of install puts the game, its shortcut and its uninstall entry."""

    def __init__(self, all_users):
        self.all_users = all_users
        if all_users:
            self.folder = r"C:\Program Files\Sdvigayki"
            self.shortcut = r"C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Сдвигайки.lnk"
            self.key, self.other_key = "HKLM\\" + UNINSTALL_KEY, "HKCU\\" + UNINSTALL_KEY
        else:
            self.folder = shell_folder("LOCALAPPDATA") + r"\Programs\Sdvigayki"
            self.shortcut = shell_folder("APPDATA") + r"\Microsoft\Windows\Start Menu\Programs\Сдвигайки.lnk"
            self.key, self.other_key = "HKCU\\" + UNINSTALL_KEY, "HKLM\\" + UNINSTALL_KEY
        self.name = "for every user" if all_users else "for the player"


def check_installed(setup, install, staged, version, publisher, files, scratch):
    result = wine(setup, "/S", *(["/ALLUSERS"] if install.all_users else []))
    check(result.returncode == 0, f"{install.name}: the installer exited with {result.returncode}")
    installed = files + ["uninstall.exe"]
    folder = host_path(install.folder)
    held = sorted(os.listdir(folder)) if os.path.isdir(folder) else None
    check(held == sorted(installed), f"{install.name}: {install.folder} holds {held}")
    for name in files:
        path = os.path.join(folder, name)
        if os.path.exists(path):
            with open(path, "rb") as got, open(os.path.join(staged, name), "rb") as want:
                check(got.read() == want.read(), f"{install.name}: {name} is not the packaged file")

    link = host_path(install.shortcut)
    check(os.path.isfile(link), f"{install.name}: no shortcut {install.shortcut}")
    if os.path.isfile(link):
        fields = shortcut_fields(link)
        game = install.folder + r"\sdvigayki.exe"
        for field, want in (("working_dir", install.folder), ("target", game), ("icon_location", game)):
            check(fields.get(field, "").lower() == want.lower(),
                  f"{install.name}: the shortcut's {field} is {fields.get(field)!r}")
        check(fields.get("name") == DESCRIPTION, f"{install.name}: the shortcut's description is {fields.get('name')!r}")

    entry = registry_values(install.key, scratch) or {}
    quiet = f'"{install.folder}\\uninstall.exe" /S'
    expected = {
        "DisplayName": "Сдвигайки",
        "DisplayVersion": version,
        "DisplayIcon": install.folder + r"\sdvigayki.exe,0",
        "Publisher": publisher,
        "InstallLocation": install.folder,
        "UninstallString": f'"{install.folder}\\uninstall.exe"',
        "QuietUninstallString": quiet,
        "NoModify": 1,
        "NoRepair": 1,
    }
    for name, value in expected.items():
        check(entry.get(name) == value, f"{install.name}: uninstall entry {name} is {entry.get(name)!r}, not {value!r}")
    size_kb = sum(os.path.getsize(os.path.join(folder, n)) for n in installed
                  if os.path.exists(os.path.join(folder, n))) // 1024
    check(isinstance(entry.get("EstimatedSize"), int) and abs(entry["EstimatedSize"] - size_kb) <= len(installed),
          f"{install.name}: EstimatedSize is {entry.get('EstimatedSize')!r} KB for {size_kb} KB installed")
    check(registry_values(install.other_key, scratch) is None, f"{install.name}: an entry under {install.other_key}")
    return entry.get("QuietUninstallString", quiet)


def uninstall(command):
    """Runs the quiet uninstall command as the system would: the program and its arguments."""
    program, _, arguments = command[1:].partition('" ')
    return wine(program, *arguments.split())


def wait_until(done, seconds=15):
    until = time.monotonic() + seconds
    while not done() and time.monotonic() < until:
        time.sleep(0.2)
    return done()


def main():
    if len(sys.argv) < 6:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    if not os.environ.get("SDV_WINE") or not os.environ.get("WINEPREFIX"):
        print("installer_test.py: run through scripts/wine_tests.sh", file=sys.stderr)
        return 2
    setup, staged, version, publisher, files = *sys.argv[1:5], sys.argv[5:]
    scratch = tempfile.mkdtemp()
    try:
        player = Install(all_users=False)
        files_before, keys_before = prefix_files(), registry_keys(scratch)

        # The player's own install, uninstalled beside a custom picture set: the set and its
        # folder stay, nothing else does.
        command = check_installed(setup, player, staged, version, publisher, files, scratch)
        folder = host_path(player.folder)
        for name in CUSTOM_SET:
            with open(os.path.join(folder, name), "wb") as f:
                f.write(b"BM" + name.encode())
        result = uninstall(command)
        check(result.returncode == 0, f"the uninstaller exited with {result.returncode}")
        # Checked as soon as it returns: its work is done by then, but for its own file,
        # which Wine lets no running program rename, and which goes once it has ended.
        left = sorted(set(os.listdir(folder)) - {"uninstall.exe"}) if os.path.isdir(folder) else []
        check(left == sorted(CUSTOM_SET), f"after uninstalling {player.folder} holds {left}")
        check(not os.path.exists(host_path(player.shortcut)), "the shortcut is still there")
        check(registry_values(player.key, scratch) is None, "the uninstall entry is still there")
        wait_until(lambda: not os.path.exists(os.path.join(folder, "uninstall.exe")))
        left = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
        check(left == sorted(CUSTOM_SET), f"a while after uninstalling {player.folder} holds {left}")
        shutil.rmtree(folder, ignore_errors=True)
        os.rmdir(os.path.dirname(folder)) if os.path.isdir(os.path.dirname(folder)) and \
            not os.listdir(os.path.dirname(folder)) else None

        # Installed and uninstalled again with no set: the prefix is as it was, the
        # uninstaller's own file in the temporary folder gone a moment after it ends, but
        # for what the system's programs share, which stays even when the game's install
        # was its only content: the player's Programs folder and the Uninstall key.
        programs = os.path.relpath(os.path.dirname(folder), os.path.join(os.environ["WINEPREFIX"], "drive_c"))
        shared_key = "HKCU\\" + UNINSTALL_KEY.rpartition("\\")[0]
        shared_line = "[HKEY_CURRENT_USER\\" + UNINSTALL_KEY.rpartition("\\")[0] + "]"
        command = check_installed(setup, player, staged, version, publisher, files, scratch)
        result = uninstall(command)
        check(result.returncode == 0, f"the uninstaller exited with {result.returncode}")
        check(not os.path.exists(host_path(player.shortcut)), "the shortcut is still there")
        wait_until(lambda: not os.path.exists(folder) and prefix_files() - files_before <= {programs})
        check(not os.path.exists(folder), f"after uninstalling {player.folder} is still there")
        check(os.path.isdir(os.path.dirname(folder)), f"the uninstaller removed {player.folder.rpartition(chr(92))[0]}")
        check(prefix_files() - files_before <= {programs}, f"left behind: {sorted(prefix_files() - files_before)}")
        check(registry_values(shared_key, scratch) is not None, f"the uninstaller removed {shared_key}")
        keys_after = registry_keys(scratch)
        check(keys_after - keys_before <= {shared_line}, f"registry keys left behind: {sorted(keys_after - keys_before - {shared_line})}")

        # For every user, with the switch: Program Files, the common Start menu, the machine's entry.
        everyone = Install(all_users=True)
        command = check_installed(setup, everyone, staged, version, publisher, files, scratch)
        result = uninstall(command)
        check(result.returncode == 0, f"the uninstaller for every user exited with {result.returncode}")
        wait_until(lambda: not os.path.exists(host_path(everyone.folder)))
        check(not os.path.exists(host_path(everyone.folder)), f"after uninstalling {everyone.folder} is still there")
        check(not os.path.exists(host_path(everyone.shortcut)), "the common shortcut is still there")
        check(registry_values(everyone.key, scratch) is None, "the machine's uninstall entry is still there")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    print(f"{'FAILED' if failures else 'passed'}: installed, checked and uninstalled {len(files) + 1} files")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
