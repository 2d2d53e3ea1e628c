// Fuzz entry for the BMP reader: any bytes give a picture or one of the platform's errors.
#include "platform/bmp_reader.h"

#include "platform/exception.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const platform::Picture image = platform::readBmp(std::as_bytes(std::span(data, size)));
        const bool whole = image.pixels.size() == std::size_t(image.width) * std::size_t(image.height);
        if (!image.empty() && (!whole || image.width > 16384 || image.height > 16384))
            std::abort();
    } catch (const platform::Exception&) {
        // The error report shows it; any other exception escapes and fails the run.
    }
    return 0;
}
