#!/usr/bin/env python3
"""Writes the Windows icon file from the images of the application icon.

    make_ico.py OUTPUT.ico IMAGE MASK [IMAGE MASK]...
    make_ico.py --check ICO IMAGE MASK [IMAGE MASK]...

Each IMAGE is a 16-colour BMP and its MASK a 1-bit BMP of the same size whose white
pixels are transparent. The icon holds 32-bit images of 16, 24, 32, 48 and 256 px, each
one of the images enlarged pixel for pixel by a whole factor and centred, chosen as for
the desktop icons (generators/make_icons.cpp); the 256-px one is stored as PNG.
--check exits 1 when ICO is not what the images make.
"""
import struct
import sys
import zlib


class BmpError(Exception):
    pass


def read_bmp(path):
    """Returns (width, height, bits per pixel, palette of (b, g, r), rows top-down of indices)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"BM" or len(data) < 54:
        raise BmpError(f"{path}: not a BMP file")
    offset, = struct.unpack_from("<I", data, 10)
    size, width, height, planes, bpp, compression, _, _, _, used = struct.unpack_from("<IiiHHIIiiI", data, 14)
    if size < 40 or planes != 1 or compression != 0 or bpp not in (1, 4) or width <= 0 or height == 0:
        raise BmpError(f"{path}: not an uncompressed 1- or 4-bit BMP")
    colours = used or 1 << bpp
    palette = [tuple(data[14 + size + 4 * i:14 + size + 4 * i + 3]) for i in range(colours)]
    stride = (width * bpp + 31) // 32 * 4
    if offset + stride * abs(height) > len(data):
        raise BmpError(f"{path}: pixel data cut short")
    rows = []
    for y in range(abs(height)):
        row = data[offset + y * stride:offset + (y + 1) * stride]
        if bpp == 4:
            rows.append([(row[x // 2] >> (4 if x % 2 == 0 else 0)) & 0xF for x in range(width)])
        else:
            rows.append([(row[x // 8] >> (7 - x % 8)) & 1 for x in range(width)])
    if height > 0:
        rows.reverse()
    return width, abs(height), bpp, palette, rows


SIZES = (16, 24, 32, 48, 256)


def load_source(image_path, mask_path):
    """An icon image as rows of (r, g, b, a): a = 0 where the mask is white."""
    width, height, bpp, palette, pixels = read_bmp(image_path)
    mwidth, mheight, mbpp, mpalette, mask = read_bmp(mask_path)
    if bpp != 4 or mbpp != 1:
        raise BmpError(f"{image_path}, {mask_path}: need a 16-colour image and a 1-bit mask")
    if (width, height) != (mwidth, mheight):
        raise BmpError(f"{mask_path}: not the size of {image_path}")
    transparent = [sum(colour) > 3 * 127 for colour in mpalette]
    return [[(0, 0, 0, 0) if transparent[m] else (palette[p][2], palette[p][1], palette[p][0], 255)
             for p, m in zip(prow, mrow)] for prow, mrow in zip(pixels, mask)]


def source_for(sources, size):
    """The largest image that fits the size at least twice, or else the one that fills it
    best: the rule the desktop icons of generators/make_icons.cpp follow."""
    fitting = [s for s in sources if 2 * max(len(s), len(s[0])) <= size]
    if fitting:
        return max(fitting, key=lambda s: max(len(s), len(s[0])))
    return max(sources, key=lambda s: size // max(len(s), len(s[0])) * max(len(s), len(s[0])))


def draw_at(sources, size):
    """The image enlarged pixel for pixel by a whole factor, centred on a transparent square."""
    source = source_for(sources, size)
    factor = size // max(len(source), len(source[0]))
    if factor == 0:
        raise BmpError(f"no image fits {size} px")
    left = (size - len(source[0]) * factor) // 2
    top = (size - len(source) * factor) // 2
    rows = [[(0, 0, 0, 0)] * size for _ in range(size)]
    for y in range(len(source) * factor):
        for x in range(len(source[0]) * factor):
            rows[top + y][left + x] = source[y // factor][x // factor]
    return rows


def bitmap_entry(rows):
    """A 32-bit icon image: BGRA rows bottom-up, then the AND mask (1 = transparent)."""
    size = len(rows)
    colour = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for r, g, b, a in row)
    stride = (size + 31) // 32 * 4
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(stride)
        for x, pixel in enumerate(row):
            if pixel[3] == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    return header + colour + bytes(mask)


def png_entry(rows):
    """A 32-bit image as PNG, as icons hold their 256-px image."""
    size = len(rows)
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def make_ico(pairs):
    sources = [load_source(image, mask) for image, mask in pairs]
    images = []
    for size in SIZES:
        rows = draw_at(sources, size)
        images.append((size, png_entry(rows) if size >= 256 else bitmap_entry(rows)))
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    body = b""
    for size, data in images:
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        body += data
    return directory + body


def main(argv):
    check = len(argv) > 1 and argv[1] == "--check"
    args = argv[2:] if check else argv[1:]
    if len(args) < 3 or len(args) % 2 == 0:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    output, sources = args[0], args[1:]
    try:
        ico = make_ico(list(zip(sources[::2], sources[1::2])))
    except (OSError, BmpError) as e:
        print(f"make_ico: {e}", file=sys.stderr)
        return 2
    if check:
        try:
            with open(output, "rb") as f:
                committed = f.read()
        except OSError as e:
            print(f"make_ico: {e}", file=sys.stderr)
            return 1
        if committed != ico:
            print(f"{output} is not what the images make: run the regenerate_ico target", file=sys.stderr)
            return 1
        return 0
    with open(output, "wb") as f:
        f.write(ico)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
