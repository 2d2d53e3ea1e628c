// The pictures built into the program: the application icon and the splash logo.
#pragma once

#include <vector>

#include "platform/types.h"

namespace assets {

// Two 16-colour images: 16 × 16, and 17 × 17 with a transparent hole.
std::vector<platform::Picture> applicationIcon();

// 345 × 95, 24 bits a pixel.
platform::Picture splashLogo();

}  // namespace assets
