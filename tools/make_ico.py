#!/usr/bin/env python3
"""Writes the Windows icon file from the images of the application icon.

    make_ico.py OUTPUT.ico IMAGE MASK [IMAGE MASK]...
    make_ico.py --check ICO IMAGE MASK [IMAGE MASK]...

Each IMAGE is a 16-colour BMP and its MASK a 1-bit BMP of the same size whose white
pixels are transparent. The icon holds one 16-colour image per pair, in the order given.
--check exits 1 when ICO is not what the images make.
"""
import struct
import sys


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


def pack_rows(rows, bpp):
    """Bottom-up rows of pixel indices, each padded to four bytes, as in an icon's bitmaps."""
    out = bytearray()
    for row in reversed(rows):
        bits = 0
        nbits = 0
        line = bytearray()
        for value in row:
            bits = bits << bpp | value
            nbits += bpp
            if nbits == 8:
                line.append(bits)
                bits = nbits = 0
        if nbits:
            line.append(bits << (8 - nbits))
        line.extend(b"\0" * (-len(line) % 4))
        out += line
    return bytes(out)


def icon_image(image_path, mask_path):
    width, height, bpp, palette, pixels = read_bmp(image_path)
    mwidth, mheight, mbpp, mpalette, mask = read_bmp(mask_path)
    if bpp != 4 or mbpp != 1:
        raise BmpError(f"{image_path}, {mask_path}: need a 16-colour image and a 1-bit mask")
    if (width, height) != (mwidth, mheight):
        raise BmpError(f"{mask_path}: not the size of {image_path}")
    if width > 255 or height > 255:
        raise BmpError(f"{image_path}: too large for an icon entry")
    palette = (palette + [(0, 0, 0)] * 16)[:16]
    transparent = [sum(colour) > 3 * 127 for colour in mpalette]
    if (0, 0, 0) not in palette:
        raise BmpError(f"{image_path}: the palette has no black for the transparent pixels")
    black = palette.index((0, 0, 0))
    and_mask = [[1 if transparent[m] else 0 for m in row] for row in mask]
    # Where the mask lets the screen through, the colour image must be black, or the
    # screen shows inverted there.
    xor = [[black if t else p for p, t in zip(prow, trow)] for prow, trow in zip(pixels, and_mask)]
    xor_bits = pack_rows(xor, 4)
    and_bits = pack_rows(and_mask, 1)
    header = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, 4, 0,
                         len(xor_bits) + len(and_bits), 0, 0, 16, 0)
    colours = b"".join(bytes((b, g, r, 0)) for b, g, r in palette)
    return width, height, header + colours + xor_bits + and_bits


def make_ico(pairs):
    images = [icon_image(image, mask) for image, mask in pairs]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    body = b""
    for width, height, data in images:
        directory += struct.pack("<BBBBHHII", width % 256, height % 256, 16, 0, 1, 4, len(data), offset)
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
