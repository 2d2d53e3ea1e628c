// The pictures built into the program: the application icon and the splash logo.
#pragma once

#include <QIcon>
#include <QImage>

namespace assets {

// Two 16-colour images: 17 × 17 with a transparent hole, and 16 × 16. Needs a running QGuiApplication.
QIcon applicationIcon();

// 345 × 95, 24 bits a pixel.
QImage splashLogo();

}  // namespace assets
