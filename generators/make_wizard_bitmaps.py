#!/usr/bin/env python3
"""Draws the pictures of the installer's pages from the game's own pictures.

    make_wizard_bitmaps.py WIZARD.bmp HEADER.bmp ICON MASK PICTURE

WIZARD.bmp (164 x 314, the welcome and finish pages' left side) shows the application
icon's board enlarged pixel for pixel above the car set's whole picture, on teal;
HEADER.bmp (150 x 57, the other pages' corner) the icon alone on white. ICON is the
16-colour icon image and MASK its 1-bit mask (white = transparent); PICTURE a 24-bit BMP.
Both outputs are 24-bit BMPs, the same bytes for the same inputs.
"""
import struct
import sys

sys.path.insert(0, __import__("os").path.dirname(__file__))
from make_ico import BmpError, read_bmp  # noqa: E402

WIZARD = (164, 314)
HEADER = (150, 57)
BACKGROUND = (0, 128, 128)  # r, g, b: the classic desktop's teal behind the board
WHITE = (255, 255, 255)


def read_picture(path):
    """A 24-bit BMP as rows top-down of (r, g, b)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"BM" or len(data) < 54:
        raise BmpError(f"{path}: not a BMP file")
    offset, = struct.unpack_from("<I", data, 10)
    _, width, height, _, bpp, compression = struct.unpack_from("<IiiHHI", data, 14)
    if bpp != 24 or compression != 0 or width <= 0 or height == 0:
        raise BmpError(f"{path}: not an uncompressed 24-bit BMP")
    stride = (width * 3 + 3) // 4 * 4
    rows = []
    for y in range(abs(height)):
        row = data[offset + y * stride:offset + y * stride + width * 3]
        rows.append([(row[3 * x + 2], row[3 * x + 1], row[3 * x]) for x in range(width)])
    if height > 0:
        rows.reverse()
    return rows


def read_icon(image_path, mask_path):
    """The icon as rows of (r, g, b), None where the mask is white."""
    _, _, _, palette, pixels = read_bmp(image_path)
    _, _, _, mask_palette, mask = read_bmp(mask_path)
    return [[None if sum(mask_palette[m]) > 3 * 127 else tuple(reversed(palette[p]))
             for p, m in zip(prow, mrow)] for prow, mrow in zip(pixels, mask)]


def canvas(size, colour):
    return [[colour] * size[0] for _ in range(size[1])]


def put(target, source, left, top, factor=1):
    for y, row in enumerate(source):
        for x, colour in enumerate(row):
            if colour is None:
                continue
            for dy in range(factor):
                for dx in range(factor):
                    target[top + y * factor + dy][left + x * factor + dx] = colour


def frame(target, left, top, width, height):
    """The sunken edge the game draws around its preview."""
    for x in range(left - 1, left + width + 1):
        target[top - 1][x] = (128, 128, 128)
        target[top + height][x] = WHITE
    for y in range(top - 1, top + height + 1):
        target[y][left - 1] = (128, 128, 128)
        target[y][left + width] = WHITE


def bmp(rows):
    height, width = len(rows), len(rows[0])
    stride = (width * 3 + 3) // 4 * 4
    pixels = b"".join(bytes(c for r, g, b in row for c in (b, g, r)) + b"\0" * (stride - 3 * width)
                      for row in reversed(rows))
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(header) + len(pixels), 0, 0, 54) + header + pixels


def main(argv):
    if len(argv) != 6:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    wizard_path, header_path, icon_path, mask_path, picture_path = argv[1:]
    try:
        icon = read_icon(icon_path, mask_path)
        picture = read_picture(picture_path)
    except (OSError, BmpError) as e:
        print(f"make_wizard_bitmaps: {e}", file=sys.stderr)
        return 2

    wizard = canvas(WIZARD, BACKGROUND)
    factor = 6
    side = len(icon) * factor
    put(wizard, icon, (WIZARD[0] - side) // 2, 40, factor)
    width, height = len(picture[0]), len(picture)
    left, top = (WIZARD[0] - width) // 2, 40 + side + 40
    put(wizard, picture, left, top)
    frame(wizard, left, top, width, height)

    header = canvas(HEADER, WHITE)
    factor = 3
    side = len(icon) * factor
    put(header, icon, HEADER[0] - side - (HEADER[1] - side) // 2, (HEADER[1] - side) // 2, factor)

    for path, rows in ((wizard_path, wizard), (header_path, header)):
        with open(path, "wb") as f:
            f.write(bmp(rows))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
