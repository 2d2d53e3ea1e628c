// The set maker's square as Qt images, for the tests that look at its pixels.
#pragma once

#include "setmaker/picture.h"

#include <QFile>
#include <QImage>
#include <QString>

namespace customset {

inline QImage imageOf(const std::uint8_t* rgb, int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const std::uint8_t* p = rgb + 3 * (y * side + x);
            image.setPixel(x, y, qRgb(p[0], p[1], p[2]));
        }
    return image;
}

inline QImage imageOf(const Square& square)
{
    return imageOf(square.rgb.data(), kSide);
}

// The square the set maker cuts from the picture in the file.
inline QImage squareOf(const QString& fileName)
{
    return imageOf(openPicture(QFile::encodeName(fileName).toStdString())->square());
}

// Piece k (1..15) of the square, the cells numbered row by row.
inline QImage pieceOf(const QImage& square, int k)
{
    return square.copy(kPiece * ((k - 1) % 4), kPiece * ((k - 1) / 4), kPiece, kPiece);
}

inline QImage previewOf(const QImage& square)
{
    Square s;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const QRgb p = square.pixel(x, y);
            std::uint8_t* out = s.rgb.data() + 3 * (y * kSide + x);
            out[0] = static_cast<std::uint8_t>(qRed(p));
            out[1] = static_cast<std::uint8_t>(qGreen(p));
            out[2] = static_cast<std::uint8_t>(qBlue(p));
        }
    return imageOf(halve(s).data(), kSide / 2);
}

}  // namespace customset
