// Draws the splash logo and the two images of the application icon.
//   make_assets <assets dir> [--preview <dir>]
#include "assets/settings.h"
#include "generators/bmp_writer.h"

#include <QDir>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <exception>

namespace {

// Paints a logo with QPainter and two small icons pixel by pixel, then saves them through the BMP
// writers. main() sets up Qt and checks the font, draws all three images, and after that writes
// the files and, on request, enlarged PNG previews. The icons take their colours from kVgaPalette
// through vga(), because writeBmp4 throws on any other colour. Icon shapes are separate 1-bit
// masks: inHole() cuts one cell out of the larger icon, and the smaller one is opaque throughout.
constexpr int kLogoWidth = 345;
constexpr int kLogoHeight = 95;

// The maker's name in a chancery script, with a warm gradient, a blue glow and a white rim.
QImage logo()
{
    QImage image(kLogoWidth, kLogoHeight, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // The name on two lines: the words before the last one large, the last one under them on the right.
    const QString name = QString::fromUtf8(settings::makerName);
    // With no space, or one only at the very start, the whole name becomes the head and the tail
    // stays empty.
    const qsizetype split = name.lastIndexOf(' ');
    const QString head = split > 0 ? name.left(split) : name;
    const QString tail = split > 0 ? name.mid(split + 1) : QString();

    QFont big("Z003");
    big.setPixelSize(64);
    // Shrinks the font a pixel at a time until the head fits in 325 pixels, but stops at 20 even
    // if it is still too wide.
    while (QFontMetricsF(big).horizontalAdvance(head) > kLogoWidth - 20 && big.pixelSize() > 20)
        big.setPixelSize(big.pixelSize() - 1);
    QFont small("Z003");
    // Integer arithmetic: a 64-pixel head gives a tail of 38.
    small.setPixelSize(big.pixelSize() * 3 / 5);
    const QFontMetricsF bigMetrics(big);
    const QFontMetricsF smallMetrics(small);

    QPainterPath text;
    const double headX = (kLogoWidth - bigMetrics.horizontalAdvance(head)) / 2;
    // addText() places text by its baseline, so part of the ascent is added to the 8-pixel top
    // margin.
    const double headBaseline = 8 + bigMetrics.ascent() * 0.82;
    text.addText(headX, headBaseline, big, head);
    const double tailX = kLogoWidth - 22 - smallMetrics.horizontalAdvance(tail);
    const double tailBaseline = kLogoHeight - 9;
    text.addText(tailX, tailBaseline, small, tail);

    // Six faint strokes, 12 down to 2 pixels wide, lie over each other, so the glow is strongest
    // at the outline and thins outwards. They come before the fill, which covers their inner half.
    for (int r = 6; r >= 1; --r) {
        p.setPen(QPen(QColor(40, 90, 255, 28), 2.0 * r, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(text);
    }
    const QRectF bounds = text.boundingRect();
    // The gradient spans the box round both lines, so the two share one run of colours.
    QLinearGradient fill(0, bounds.top(), 0, bounds.bottom());
    fill.setColorAt(0.0, QColor(255, 255, 150));
    fill.setColorAt(0.25, QColor(255, 205, 0));
    fill.setColorAt(0.5, QColor(255, 100, 0));
    fill.setColorAt(0.7, QColor(230, 20, 110));
    fill.setColorAt(1.0, QColor(160, 40, 255));
    p.setPen(QPen(QColor(255, 255, 255), 1.0));
    p.setBrush(fill);
    p.drawPath(text);

    // A flourish leading to the last word, bright where it meets it.
    QLinearGradient rule(20, 0, tailX - 6, 0);
    rule.setColorAt(0.0, QColor(0, 0, 0));
    rule.setColorAt(1.0, QColor(0, 210, 255));
    p.setPen(Qt::NoPen);
    p.setBrush(rule);
    // Starts at 20 and ends at tailX - 6, the same span as its gradient, at half the x-height of
    // the last word.
    p.drawRect(QRectF(20, tailBaseline - smallMetrics.xHeight() / 2 - 1, tailX - 26, 2));
    return image;
}

// The index is not checked; it must be 0 to 15.
QColor vga(int index)
{
    return QColor(tools::kVgaPalette[static_cast<std::size_t>(index)]);
}

// 17 × 17: a 4 × 4 grid of white 3 × 3 cells on black lines; the bottom-right cell is the hole.
QImage boardIcon()
{
    // Cells start at 1, 5, 9 and 13, which leaves the black lines at 0, 4, 8, 12 and 16.
    QImage image(17, 17, QImage::Format_RGB32);
    image.fill(vga(0));
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            if (row < 3 || column < 3)
                for (int y = 0; y < 3; ++y)
                    for (int x = 0; x < 3; ++x)
                        image.setPixel(1 + 4 * column + x, 1 + 4 * row + y, vga(15).rgb());
    return image;
}

// The fourth cell starts at 1 + 4 * 3 = 13, so these bounds must follow the grid in boardIcon().
bool inHole(int x, int y)
{
    return x >= 13 && x <= 15 && y >= 13 && y <= 15;
}

// Digits of three by five pixels, one string a row.
const char* const kDigits[][5] = {
    {},
    {".#.", "##.", ".#.", ".#.", "###"},
    {"##.", "..#", ".#.", "#..", "###"},
    {}, {},
    {"###", "#..", "##.", "..#", "##."},
    {".##", "#..", "###", "#.#", "###"},
};

// 16 × 16: the top-left corner of a board seen close, tiles 1, 2, 5 and 6 cut off by the edges.
QImage cornerIcon()
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(vga(0));
    // Use only numbers that have a pattern in kDigits: the empty entries hold null pointers, which
    // the digit loop would read through.
    const int numbers[2][2] = {{1, 2}, {5, 6}};
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            const int left = 1 + 10 * column;
            const int top = 1 + 10 * row;
            // Tiles of 9 pixels start at 1 and 11. The second would end at 19, so the limit of 16
            // cuts it and its shaded rim never shows.
            for (int y = top; y < top + 9 && y < 16; ++y) {
                for (int x = left; x < left + 9 && x < 16; ++x) {
                    const bool shaded = x == left + 8 || y == top + 8;  // the tile's lower right rim
                    image.setPixel(x, y, vga(shaded ? 8 : 15).rgb());
                }
            }
            const auto& digit = kDigits[numbers[row][column]];
            // In the right column the digit starts at 14, so its third pixel column falls outside
            // and is skipped; in the lower row, three of its five rows remain.
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 3; ++x)
                    if (digit[y][x] == '#' && left + 3 + x < 16 && top + 2 + y < 16)
                        image.setPixel(left + 3 + x, top + 2 + y, vga(0).rgb());
        }
    }
    return image;
}

// FastTransformation repeats pixels without blending, so the preview shows the exact pixel art
// enlarged.
void writePreview(const QString& dir, const QString& name, const QImage& image, int scale)
{
    image.scaled(image.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation).save(dir + "/" + name + ".png");
}

}  // namespace

int main(int argc, char* argv[])
{
    // Must come before the QGuiApplication, which picks its platform when constructed; a platform
    // the user has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2 && !(args.size() == 4 && args[2] == "--preview")) {
        std::fprintf(stderr, "usage: make_assets <assets dir> [--preview <dir>]\n");
        return 2;
    }
    // Qt silently substitutes another face for a missing one, so QFontInfo is asked which face it
    // really found.
    if (!QFontInfo(QFont("Z003")).family().startsWith("Z003")) {
        std::fprintf(stderr, "make_assets: the script face Z003 is missing (Debian: fonts-urw-base35)\n");
        return 1;
    }
    try {
        const QString dir = args[1];
        const QImage logoImage = logo();
        const QImage board = boardIcon();
        const QImage corner = cornerIcon();
        tools::writeBmp24(dir + "/logo.bmp", logoImage);
        tools::writeBmp4(dir + "/icon17.bmp", board);
        tools::writeBmp1(dir + "/icon17_mask.bmp", 17, 17, inHole);
        tools::writeBmp4(dir + "/icon16.bmp", corner);
        // A mask that is false everywhere is all black, so no pixel of this icon is transparent.
        tools::writeBmp1(dir + "/icon16_mask.bmp", 16, 16, [](int, int) { return false; });
        if (args.size() == 4) {
            QDir().mkpath(args[3]);
            writePreview(args[3], "logo", logoImage, 2);
            writePreview(args[3], "icon17", board, 16);
            writePreview(args[3], "icon16", corner, 16);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_assets: %s\n", e.what());
        return 1;
    }
    return 0;
}
