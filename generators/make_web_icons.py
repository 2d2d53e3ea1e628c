#!/usr/bin/python3
"""Draws the web app's icons from the game's 16 × 16 icon image and its mask.

    make_web_icons.py IMAGE.bmp MASK.bmp OUTPUT_DIR

writes OUTPUT_DIR/icon-192.png and icon-512.png: the image enlarged 12 and 32 times,
each of its pixels a square of one colour (nearest neighbour, as the desktop icons are
drawn), transparent where the mask is set (white = transparent, as an icon's AND mask).
Python's own zlib only: the browser build has no Qt to draw them with.
"""
import os
import struct
import sys
import zlib

SIZES = (192, 512)


def read_bmp(path):
    """The picture's rows, top first, each a list of (r, g, b); bottom-up or top-down
    BMPs of 1, 4, 8 or 24 bits a pixel with a 40-byte (or larger) info header."""
    with open(path, 'rb') as f:
        data = f.read()
    if data[:2] != b'BM' or len(data) < 54:
        raise ValueError(f'{path}: not a BMP')
    offset, = struct.unpack_from('<I', data, 10)
    header, width, height, planes, bits, compression = struct.unpack_from('<IiiHHI', data, 14)
    if header < 40 or compression != 0 or bits not in (1, 4, 8, 24) or width <= 0 or height == 0:
        raise ValueError(f'{path}: a BMP this tool does not read ({bits} bits, compression {compression})')
    palette = []
    if bits <= 8:
        start = 14 + header
        for i in range((offset - start) // 4):
            b, g, r = data[start + 4 * i:start + 4 * i + 3]
            palette.append((r, g, b))
    stride = (width * bits + 31) // 32 * 4
    rows = []
    for y in range(abs(height)):
        at = offset + stride * (abs(height) - 1 - y if height > 0 else y)
        if at + stride > len(data):
            raise ValueError(f'{path}: cut short')
        line = data[at:at + stride]
        row = []
        for x in range(width):
            if bits == 24:
                b, g, r = line[3 * x:3 * x + 3]
                row.append((r, g, b))
            else:
                per_byte = 8 // bits
                index = line[x // per_byte] >> (8 - bits * (x % per_byte + 1)) & ((1 << bits) - 1)
                row.append(palette[index])
        rows.append(row)
    return rows


def png(rows):
    """An 8-bit RGBA PNG of rows of (r, g, b, a)."""
    height, width = len(rows), len(rows[0])
    raw = b''.join(b'\0' + bytes(c for pixel in row for c in pixel) for row in rows)

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def enlarged(image, mask, size):
    """The image at size × size: each pixel a square of size / 16, centred; masked
    pixels transparent."""
    side = len(image)
    factor = size // side
    margin = (size - side * factor) // 2
    clear = (0, 0, 0, 0)
    rows = []
    for y in range(size):
        sy = (y - margin) // factor
        row = []
        for x in range(size):
            sx = (x - margin) // factor
            if not (0 <= sx < side and 0 <= sy < side) or sum(mask[sy][sx]) > 3 * 127:
                row.append(clear)
            else:
                row.append(image[sy][sx] + (255,))
        rows.append(row)
    return rows


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    image, mask = read_bmp(argv[1]), read_bmp(argv[2])
    if len(image) != 16 or any(len(r) != 16 for r in image) or len(mask) != 16 or any(len(r) != 16 for r in mask):
        print(f'{argv[1]}, {argv[2]}: the icon and its mask must be 16 × 16', file=sys.stderr)
        return 1
    os.makedirs(argv[3], exist_ok=True)
    for size in SIZES:
        path = os.path.join(argv[3], f'icon-{size}.png')
        with open(path + '.tmp', 'wb') as f:
            f.write(png(enlarged(image, mask, size)))
        os.replace(path + '.tmp', path)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
