// The BMP writer of the generators.
#include "generators/bmp_writer.h"

#include <QFile>
#include <QSaveFile>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

namespace tools {

// Builds uncompressed BMP files as byte vectors and writes them to disk at 24, 4 or 1 bit a pixel.
// The writers share one path: headers() lays down the file header, the info header and the
// palette, then the rows follow, bottom row first and padded to the length rowBytes() gives. The
// header's sizes are computed before any pixel exists, so the row loops must append exactly
// rowBytes() times height bytes. A colour's position in this table is the value that writeBmp4
// stores for it, so the order is part of the output.
const std::array<QRgb, 16> kVgaPalette = {
    qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
    qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
};

namespace {

// BMP fields are little-endian, so the low byte goes first on any host; bits above the sixteenth
// are dropped.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(v & 0xff);
    out.push_back((v >> 8) & 0xff);
}

// The low half goes first: 0x11223344 becomes 44 33 22 11.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// Rows are padded to a multiple of four bytes.
int rowBytes(int width, int bitsPerPixel)
{
    // Rounds the bits up to whole 32-bit words: 17 pixels at 4 bits are 68 bits, so 3 words or 12
    // bytes.
    return ((width * bitsPerPixel + 31) / 32) * 4;
}

std::vector<std::uint8_t> headers(int width, int height, int bitsPerPixel, const std::vector<QRgb>& palette)
{
    // The pixels start after 14 bytes of file header, 40 of info header and 4 a palette entry: 54
    // with no palette, 62 with two colours, 118 with sixteen.
    const std::uint32_t offset = 14 + 40 + 4 * static_cast<std::uint32_t>(palette.size());
    const std::uint32_t imageSize = static_cast<std::uint32_t>(rowBytes(width, bitsPerPixel) * height);
    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    put32(out, offset + imageSize);
    put32(out, 0);                 // reserved
    put32(out, offset);
    put32(out, 40);                // BITMAPINFOHEADER
    put32(out, static_cast<std::uint32_t>(width));
    put32(out, static_cast<std::uint32_t>(height));  // positive: bottom-up
    put16(out, 1);                 // planes
    put16(out, static_cast<std::uint32_t>(bitsPerPixel));
    put32(out, 0);                 // BI_RGB
    put32(out, imageSize);
    put32(out, 2835);              // 72 dpi
    put32(out, 2835);
    put32(out, static_cast<std::uint32_t>(palette.size()));
    put32(out, 0);
    // A palette entry is stored as blue, green, red and a zero byte.
    for (QRgb c : palette) {
        out.push_back(static_cast<std::uint8_t>(qBlue(c)));
        out.push_back(static_cast<std::uint8_t>(qGreen(c)));
        out.push_back(static_cast<std::uint8_t>(qRed(c)));
        out.push_back(0);
    }
    return out;
}

void save(const QString& path, const std::vector<std::uint8_t>& bytes)
{
    // QSaveFile writes to a temporary file and replaces the target on commit(), so a short write
    // or a failure leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()))
            != static_cast<qint64>(bytes.size())
        || !file.commit())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// The match is exact on red, green and blue and ignores alpha; a colour not in the table throws
// instead of being rounded to a near one.
int paletteIndex(QRgb colour)
{
    for (std::size_t i = 0; i < kVgaPalette.size(); ++i)
        if (qRed(kVgaPalette[i]) == qRed(colour) && qGreen(kVgaPalette[i]) == qGreen(colour)
            && qBlue(kVgaPalette[i]) == qBlue(colour))
            return static_cast<int>(i);
    throw std::runtime_error("colour outside the 16-colour palette");
}

}  // namespace

QByteArray bmp24(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    std::vector<std::uint8_t> out = headers(rgb.width(), rgb.height(), 24, {});
    // A row of 50 pixels takes 150 bytes and is stored in 152, so 2 zero bytes follow it.
    const int padding = rowBytes(rgb.width(), 24) - rgb.width() * 3;
    for (int y = rgb.height() - 1; y >= 0; --y) {
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb c = rgb.pixel(x, y);
            out.push_back(static_cast<std::uint8_t>(qBlue(c)));
            out.push_back(static_cast<std::uint8_t>(qGreen(c)));
            out.push_back(static_cast<std::uint8_t>(qRed(c)));
        }
        out.insert(out.end(), static_cast<std::size_t>(padding), 0);
    }
    return QByteArray(reinterpret_cast<const char*>(out.data()), static_cast<qsizetype>(out.size()));
}

void writeBmp24(const QString& path, const QImage& image)
{
    const QByteArray bytes = bmp24(image);
    save(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

void writeBmp4(const QString& path, const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    std::vector<std::uint8_t> out = headers(rgb.width(), rgb.height(), 4,
                                            std::vector<QRgb>(kVgaPalette.begin(), kVgaPalette.end()));
    const int bytes = rowBytes(rgb.width(), 4);
    for (int y = rgb.height() - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(static_cast<std::size_t>(bytes), 0);
        for (int x = 0; x < rgb.width(); ++x) {
            const int index = paletteIndex(rgb.pixel(x, y));
            // Two pixels share a byte, the even column in the high half. The row starts as zeros,
            // so OR is enough and the padding stays zero.
            row[static_cast<std::size_t>(x / 2)] |= static_cast<std::uint8_t>(x % 2 == 0 ? index << 4 : index);
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    save(path, out);
}

void writeBmp1(const QString& path, int width, int height, const std::function<bool(int x, int y)>& mask)
{
    std::vector<std::uint8_t> out = headers(width, height, 1, {qRgb(0, 0, 0), qRgb(255, 255, 255)});
    const int bytes = rowBytes(width, 1);
    for (int y = height - 1; y >= 0; --y) {
        // The leftmost pixel is the top bit of its byte: column 10 sets 0x20 in byte 1.
        std::vector<std::uint8_t> row(static_cast<std::size_t>(bytes), 0);
        for (int x = 0; x < width; ++x)
            if (mask(x, y))
                row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    save(path, out);
}

}  // namespace tools
