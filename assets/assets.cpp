// Reads the built-in pictures from the bytes built into the program.
#include "assets/assets.h"

#include <cstddef>
#include <span>

#include "platform/bmp_reader.h"

namespace assets {

namespace embedded {
extern const unsigned char logo[], icon16[], icon16_mask[], icon17[], icon17_mask[];
extern const std::size_t logo_size, icon16_size, icon16_mask_size, icon17_size, icon17_mask_size;
}  // namespace embedded

namespace {

platform::Picture picture(const unsigned char* bytes, std::size_t size)
{
    return platform::readBmp(std::as_bytes(std::span(bytes, size)));
}

// An icon image is a 4-bit colour bitmap and a 1-bit mask whose set pixels are
// transparent, as an icon file keeps them.
platform::Picture masked(platform::Picture image, const platform::Picture& mask)
{
    for (int y = 0; y < image.height && y < mask.height; ++y)
        for (int x = 0; x < image.width && x < mask.width; ++x)
            if ((mask.pixel(x, y) & 0x00ffffff) != 0)
                image.row(y)[x] = 0;
    return image;
}

}  // namespace

std::vector<platform::Picture> applicationIcon()
{
    using namespace embedded;
    return {masked(picture(icon16, icon16_size), picture(icon16_mask, icon16_mask_size)),
            masked(picture(icon17, icon17_size), picture(icon17_mask, icon17_mask_size))};
}

platform::Picture splashLogo()
{
    return picture(embedded::logo, embedded::logo_size);
}

}  // namespace assets
