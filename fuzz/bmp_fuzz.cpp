// Fuzz entry for the BMP reader: any bytes give an image or one of the platform's errors.
#include "platform/bmp_reader.h"

#include "platform/exception.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const QImage image = platform::readBmp(std::as_bytes(std::span(data, size)));
        const bool drawable = image.format() == QImage::Format_RGB32
            || image.format() == QImage::Format_ARGB32;
        if (!image.isNull() && (!drawable || image.width() > 16384 || image.height() > 16384))
            std::abort();
    } catch (const platform::Exception&) {
        // The error report shows it; any other exception escapes and fails the run.
    }
    return 0;
}
