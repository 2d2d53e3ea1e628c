#!/usr/bin/env python3
"""Writes the BMP seed corpus: one small file of each flavour drawing programs write."""
import os
import struct
import sys

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "bmp")
W, H = 5, 4  # odd width, so that every row is padded


def bmp(bits, pixels, header=40, height=H, width=W, compression=0, palette=(), masks=(), used=0):
    if header == 12:
        info = struct.pack("<IHHHH", 12, width, height, 1, bits)
        table = b"".join(struct.pack("<BBB", b, g, r) for r, g, b in palette)
    else:
        info = struct.pack("<IiiHHIIiiII", header, width, height, 1, bits, compression,
                           len(pixels), 2835, 2835, used, 0)
        if header >= 52:
            info += struct.pack("<4I", *(list(masks) + [0, 0, 0, 0])[:4])
        info = info[:header].ljust(header, b"\0")
        table = b"" if header >= 52 else struct.pack("<%dI" % len(masks), *masks)
        table += b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    offset = 14 + len(info) + len(table)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + table + pixels


def rows(bits, value, width=W, height=H):
    """Uncompressed rows, each pixel from value(x, y), padded to 4 bytes."""
    out = b""
    for y in range(height):
        acc, nbits, row = 0, 0, b""
        for x in range(width):
            v = value(x, y)
            if bits < 8:
                acc, nbits = (acc << bits) | v, nbits + bits
                if nbits == 8:
                    row, acc, nbits = row + bytes([acc]), 0, 0
            else:
                row += v.to_bytes(bits // 8, "little")
        if nbits:
            row += bytes([acc << (8 - nbits)])
        out += row.ljust((len(row) + 3) // 4 * 4, b"\0")
    return out


GREYS = [(i * 17, 255 - i * 17, (i * 40) % 256) for i in range(16)]
index = lambda n: (lambda x, y: (x + 2 * y) % n)
rgb = lambda x, y: (x * 60) << 16 | (y * 70) << 8 | (x * y * 13)
rle8 = bytes([0, 3, 1, 2, 3, 0, 2, 4, 0, 0,  3, 5, 0, 2, 1, 1,  5, 7, 0, 0,  0, 1])
rle4 = bytes([5, 0x12, 0, 0,  0, 5, 0x34, 0x51, 0x20, 0, 0, 0,  0, 2, 2, 1,  2, 0x66, 0, 1])

FILES = {
    "core_1.bmp": bmp(1, rows(1, index(2)), header=12, palette=GREYS[:2]),
    "core_8_short_palette.bmp": bmp(8, rows(8, index(6)), header=12, palette=GREYS[:6]),
    "core_24.bmp": bmp(24, rows(24, rgb), header=12),
    "os2_64_4.bmp": bmp(4, rows(4, index(16)), header=64, palette=GREYS),
    "info_1.bmp": bmp(1, rows(1, index(2)), palette=GREYS[:2]),
    "info_4_short_palette.bmp": bmp(4, rows(4, index(16)), palette=GREYS[:5], used=5),
    "info_8.bmp": bmp(8, rows(8, index(16)), palette=GREYS, used=16),
    "info_8_top_down.bmp": bmp(8, rows(8, index(16)), palette=GREYS, used=16, height=-H),
    "info_16_555.bmp": bmp(16, rows(16, lambda x, y: (x * 6) << 10 | (y * 7) << 5 | x * y)),
    "info_16_565.bmp": bmp(16, rows(16, lambda x, y: (x * 6) << 11 | (y * 15) << 5 | x * y),
                           compression=3, masks=(0xF800, 0x07E0, 0x001F)),
    "info_16_4444_alpha.bmp": bmp(16, rows(16, lambda x, y: (y * 5) << 12 | (x * 3) << 8 | 0xAB),
                                  compression=6, masks=(0x0F00, 0x00F0, 0x000F, 0xF000)),
    "info_24.bmp": bmp(24, rows(24, rgb)),
    "info_32.bmp": bmp(32, rows(32, rgb)),
    "v2_52_565.bmp": bmp(16, rows(16, lambda x, y: x << 11 | y << 5 | 31), header=52,
                         compression=3, masks=(0xF800, 0x07E0, 0x001F)),
    "v3_56_alpha.bmp": bmp(32, rows(32, lambda x, y: (x * 50) << 24 | rgb(x, y)), header=56,
                           compression=3, masks=(0xFF0000, 0xFF00, 0xFF, 0xFF000000)),
    "v4_108_rgba.bmp": bmp(32, rows(32, lambda x, y: 0x80 << 24 | rgb(x, y)), header=108,
                           compression=3, masks=(0xFF, 0xFF00, 0xFF0000, 0xFF000000)),
    "v5_124_alpha_top_down.bmp": bmp(32, rows(32, lambda x, y: (y * 60) << 24 | rgb(x, y)),
                                     header=124, compression=3, height=-H,
                                     masks=(0xFF0000, 0xFF00, 0xFF, 0xFF000000)),
    "info_rle8.bmp": bmp(8, rle8, compression=1, palette=GREYS[:8], used=8),
    "info_rle4.bmp": bmp(4, rle4, compression=2, palette=GREYS),
}

if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else OUT
    os.makedirs(out, exist_ok=True)
    for name, data in FILES.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
