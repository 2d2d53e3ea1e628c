#!/usr/bin/python3
"""Makes the page's web fonts from a face's bitmap strikes.

A browser draws only outline glyphs, so each strike becomes a font of its own whose
glyphs are the strike's pixels as squares, rows of set pixels joined into rectangles.
At the strike's own pixel size every square covers one pixel exactly, so the text is as
sharp as the strike itself, and at a device-pixel ratio of 2 each pixel is four.

    make_webfont.py FACE.ttf OUTPUT_DIR

writes classicNN.woff for each strike of NN pixels, and classic.css with their
@font-face rules (families "Classic Sans NN").
"""
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

UNITS_PER_PIXEL = 64
# Latin-1, Cyrillic and the punctuation the game's texts and file names may hold.
RANGES = [(0x20, 0x7E), (0xA0, 0xFF), (0x400, 0x45F), (0x2010, 0x2026), (0x2116, 0x2116)]


def pixel_rows(bitmap, shared_metrics):
    """The glyph's set pixels, row by row, as lists of booleans; and its metrics, which
    the location table holds for glyphs of one size (shared_metrics)."""
    data = bitmap.imageData
    metrics = bitmap.metrics if shared_metrics is None else shared_metrics
    if not hasattr(metrics, 'BearingY'):  # big metrics: the horizontal ones
        metrics.BearingX, metrics.BearingY, metrics.Advance = (
            metrics.horiBearingX, metrics.horiBearingY, metrics.horiAdvance)
    width, height = metrics.width, metrics.height
    rows = []
    byte_aligned = bitmap.getFormat() in (1, 6)
    stride = (width + 7) // 8
    for r in range(height):
        row = []
        for c in range(width):
            bit = r * stride * 8 + c if byte_aligned else r * width + c
            byte = bit >> 3
            row.append(byte < len(data) and (data[byte] >> (7 - (bit & 7))) & 1 == 1)
        rows.append(row)
    return rows, metrics


def glyph_outline(rows, metrics):
    pen = TTGlyphPen(None)
    u = UNITS_PER_PIXEL
    for r, row in enumerate(rows):
        top = (metrics.BearingY - r) * u
        c = 0
        while c < len(row):
            if not row[c]:
                c += 1
                continue
            start = c
            while c < len(row) and row[c]:
                c += 1
            left, right = (metrics.BearingX + start) * u, (metrics.BearingX + c) * u
            # Clockwise, as outer contours go.
            pen.moveTo((left, top - u))
            pen.lineTo((left, top))
            pen.lineTo((right, top))
            pen.lineTo((right, top - u))
            pen.closePath()
    return pen.glyph()


def make_strike(source, strike_index, strike, out_dir):
    cell = strike.bitmapSizeTable.ppemY
    ascent = strike.bitmapSizeTable.hori.ascender
    descent = -strike.bitmapSizeTable.hori.descender
    bitmaps = source['EBDT'].strikeData[strike_index]
    shared = {}
    for table in strike.indexSubTables:
        if hasattr(table, 'metrics'):
            for name in table.names:
                shared[name] = table.metrics
    cmap = source.getBestCmap()
    wanted = {}
    for first, last in RANGES:
        for code in range(first, last + 1):
            name = cmap.get(code)
            if name and name in bitmaps:
                wanted[code] = name
    order = ['.notdef'] + sorted(set(wanted.values()))
    glyphs, advances = {}, {}
    for name in order:
        if name in bitmaps:
            rows, metrics = pixel_rows(bitmaps[name], shared.get(name))
            glyphs[name] = glyph_outline(rows, metrics)
            advances[name] = (metrics.Advance * UNITS_PER_PIXEL, metrics.BearingX * UNITS_PER_PIXEL)
        else:
            glyphs[name] = TTGlyphPen(None).glyph()
            advances[name] = (0, 0)
    family = 'Classic Sans %d' % cell
    fb = FontBuilder(cell * UNITS_PER_PIXEL, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(wanted)
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics(advances)
    fb.setupHorizontalHeader(ascent=ascent * UNITS_PER_PIXEL, descent=-descent * UNITS_PER_PIXEL)
    fb.setupNameTable({'familyName': family, 'styleName': 'Regular'})
    fb.setupOS2(sTypoAscender=ascent * UNITS_PER_PIXEL, sTypoDescender=-descent * UNITS_PER_PIXEL, sTypoLineGap=0,
                usWinAscent=ascent * UNITS_PER_PIXEL, usWinDescent=descent * UNITS_PER_PIXEL)
    fb.setupPost()
    fb.font.flavor = 'woff'
    file_name = 'classic%d.woff' % cell
    fb.save(os.path.join(out_dir, file_name))
    return family, file_name, cell, ascent


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    source = TTFont(sys.argv[1])
    out_dir = sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    rules = ['/* Made by generators/make_webfont.py from the bitmap strikes of %s. */'
             % os.path.basename(sys.argv[1])]
    for index, strike in enumerate(source['EBLC'].strikes):
        family, file_name, cell, ascent = make_strike(source, index, strike, out_dir)
        rules.append("@font-face { font-family: '%s'; src: url(%s) format('woff'); font-display: block; }"
                     % (family, file_name))
    with open(os.path.join(out_dir, 'classic.css'), 'w', encoding='utf-8') as css:
        css.write('\n'.join(rules) + '\n')


if __name__ == '__main__':
    main()
