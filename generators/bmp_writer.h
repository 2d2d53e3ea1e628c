// Writes BMP files in the one flavour the game ships: BITMAPINFOHEADER, bottom-up rows.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <array>
#include <functional>

namespace tools {

// The sixteen colours of the classic VGA palette, in their usual order.
extern const std::array<QRgb, 16> kVgaPalette;

// 24 bits a pixel, no palette: the file's bytes.
QByteArray bmp24(const QImage& image);

// The same written to a file. Throws std::runtime_error when it cannot be written.
void writeBmp24(const QString& path, const QImage& image);

// 4 bits a pixel over kVgaPalette; every pixel of the image must be one of its colours.
void writeBmp4(const QString& path, const QImage& image);

// 1 bit a pixel, palette black then white; set bits are the pixels where mask is true.
// Used as a transparency mask: white is transparent, as in an icon's AND mask.
void writeBmp1(const QString& path, int width, int height, const std::function<bool(int x, int y)>& mask);

}  // namespace tools
