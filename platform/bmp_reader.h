// Reads a BMP file by name into a picture, with the picture loader's errors.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "platform/types.h"

namespace platform {

// Throws EFOpenError "Cannot open file <fileName>" when the file cannot be opened,
// EInvalidGraphic "Bitmap image is not valid" when it is not a bitmap, and
// EReadError "Stream read error" when it is cut short. An empty file gives an empty picture.
Picture readBmpFile(const std::string& fileName);  // UTF-8

// The same for bytes already in memory (no EFOpenError).
Picture readBmp(std::span<const std::byte> bytes);

}  // namespace platform
