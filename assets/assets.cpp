// Loads the built-in pictures from the program's resources.
#include "assets/assets.h"

#include <QPixmap>
#include <QString>

// The resources live in a static library, so they are registered by hand;
// Q_INIT_RESOURCE must be called outside any namespace.
static void registerResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(assets);
        return true;
    }();
    (void)done;
}

namespace assets {

namespace {

// An icon image is a 4-bit colour bitmap and a 1-bit mask whose set pixels are
// transparent, as an icon file keeps them.
QImage maskedImage(const QString& colours, const QString& mask)
{
    QImage image = QImage(colours).convertToFormat(QImage::Format_ARGB32);
    const QImage transparency = QImage(mask).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height() && y < transparency.height(); ++y)
        for (int x = 0; x < image.width() && x < transparency.width(); ++x)
            if (qGray(transparency.pixel(x, y)) > 127)
                image.setPixel(x, y, qRgba(0, 0, 0, 0));
    return image;
}

}  // namespace

QIcon applicationIcon()
{
    registerResources();
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(maskedImage(":/assets/icon16.bmp", ":/assets/icon16_mask.bmp")));
    icon.addPixmap(QPixmap::fromImage(maskedImage(":/assets/icon17.bmp", ":/assets/icon17_mask.bmp")));
    return icon;
}

QImage splashLogo()
{
    registerResources();
    return QImage(":/assets/logo.bmp");
}

}  // namespace assets
