// Reads a BMP file by name into an image, with the picture loader's errors.
#pragma once

#include <QImage>
#include <QString>
#include <span>
#include <cstddef>

namespace platform {

// Throws EFOpenError "Cannot open file <fileName>" when the file cannot be opened,
// EInvalidGraphic "Bitmap image is not valid" when it is not a bitmap, and
// EReadError "Stream read error" when it is cut short. An empty file gives a null image.
QImage readBmpFile(const QString& fileName);

// The same for bytes already in memory (no EFOpenError).
QImage readBmp(std::span<const std::byte> bytes);

}  // namespace platform
