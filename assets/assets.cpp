// Loads the built-in pictures from the program's resources.
#include "assets/assets.h"

#include <QFile>
#include <QPixmap>
#include <QString>
#include <span>

#include "platform/bmp_reader.h"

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

// Read with the game's own BMP reader: Qt's image reader would load every
// image-format plugin on first use.
QImage resource(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return platform::readBmp(std::as_bytes(std::span(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
}

// An icon image is a 4-bit colour bitmap and a 1-bit mask whose set pixels are
// transparent, as an icon file keeps them.
QImage maskedImage(const QString& colours, const QString& mask)
{
    QImage image = resource(colours).convertToFormat(QImage::Format_ARGB32);
    const QImage transparency = resource(mask).convertToFormat(QImage::Format_RGB32);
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
    return resource(":/assets/logo.bmp");
}

}  // namespace assets
