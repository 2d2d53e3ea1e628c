#!/usr/bin/env python3
"""Points a 64-bit Windows program's load-configuration entry at its _load_config_used
table, which GNU ld 2.40 links in but leaves unnamed in the header, and checks that the
table asks for system-folder DLLs only.

    pe_load_config.py PROGRAM.exe LINKER_MAP

The table's address comes from the map the link wrote (-Wl,-Map=), so the program may
be stripped. Run again on a program already done, it only checks.
"""
import re
import struct
import sys

LOAD_CONFIG = 10                  # the data directory's index
DEPENDENT_LOAD_FLAGS = 0x4E       # in IMAGE_LOAD_CONFIG_DIRECTORY64
SYSTEM32_ONLY = 0x800             # LOAD_LIBRARY_SEARCH_SYSTEM32


def fail(message):
    print(f"pe_load_config.py: {message}", file=sys.stderr)
    sys.exit(1)


def table_address(map_path):
    with open(map_path, encoding="latin-1") as f:
        found = re.findall(r"^\s+0x([0-9a-fA-F]+)\s+_load_config_used\s*$", f.read(), re.MULTILINE)
    if len(set(found)) != 1:
        fail(f"{map_path}: _load_config_used is at {len(set(found))} addresses, not one")
    return int(found[0], 16)


def pe_checksum(data, field):
    """The checksum of the optional header, over the file with that field as zero."""
    total = 0
    padded = bytes(data[:field]) + b"\0\0\0\0" + bytes(data[field + 4:])
    if len(padded) % 2:
        padded += b"\0"
    for (word,) in struct.iter_unpack("<H", padded):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    return ((total & 0xFFFF) + (total >> 16) + len(data)) & 0xFFFFFFFF


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    exe, map_path = sys.argv[1:]
    with open(exe, "rb") as f:
        data = bytearray(f.read())
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        fail(f"{exe}: not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    opt = pe + 24
    if struct.unpack_from("<H", data, opt)[0] != 0x20B:
        fail(f"{exe}: not a 64-bit program")
    image_base = struct.unpack_from("<Q", data, opt + 24)[0]
    directories = struct.unpack_from("<I", data, opt + 108)[0]
    if directories <= LOAD_CONFIG:
        fail(f"{exe}: the header has no load-configuration entry")
    entry = opt + 112 + 8 * LOAD_CONFIG

    rva = table_address(map_path) - image_base
    offset = None
    for s in range(sections):
        header = opt + optional_size + 40 * s
        virtual_size, virtual_address, raw_size, raw_at = struct.unpack_from("<4I", data, header + 8)
        if virtual_address <= rva < virtual_address + min(virtual_size, raw_size):
            offset = raw_at + rva - virtual_address
    if offset is None:
        fail(f"{exe}: _load_config_used (RVA {rva:#x}) lies in no section's file data")
    size = struct.unpack_from("<I", data, offset)[0]
    if size < DEPENDENT_LOAD_FLAGS + 2:
        fail(f"{exe}: the table's size {size:#x} does not reach DependentLoadFlags")
    flags = struct.unpack_from("<H", data, offset + DEPENDENT_LOAD_FLAGS)[0]
    if flags != SYSTEM32_ONLY:
        fail(f"{exe}: DependentLoadFlags is {flags:#x}, not {SYSTEM32_ONLY:#x}")

    current = struct.unpack_from("<II", data, entry)
    if current == (rva, size):
        return 0
    if current != (0, 0):
        fail(f"{exe}: the entry already points at {current[0]:#x} ({current[1]:#x} bytes)")
    struct.pack_into("<II", data, entry, rva, size)
    checksum_at = opt + 64
    if struct.unpack_from("<I", data, checksum_at)[0] != 0:
        struct.pack_into("<I", data, checksum_at, pe_checksum(data, checksum_at))
    with open(exe, "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
