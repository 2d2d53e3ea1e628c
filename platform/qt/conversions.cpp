// The conversions between the interface's text, colours and pictures and Qt's.
#include <algorithm>
#include <cstdint>

#include "platform/qt/widgets.h"

namespace platform::detail {

// Converts text, colours and pictures between the interface's types and Qt's. Pictures go two
// ways: toDrawable prepares one for painting and may share its pixels, while toQImage copies them
// with their alpha unmultiplied.
QString toQt(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string toUtf8(const QString& text)
{
    return text.toStdString();
}

QColor toQt(Color color)
{
    return QColor(color.red, color.green, color.blue);
}

QImage toDrawable(const std::shared_ptr<const Picture>& source)
{
    if (!source || source->empty())
        return {};
    const Picture& picture = *source;
    // ANDing keeps a bit only if every pixel has it, so the top byte stays 0xff only when all are
    // opaque: 0xff102030 and 0x80ffffff leave 0x80, which takes the premultiplying copy below.
    std::uint32_t common = ~0u;  // the bits every pixel has
    for (const std::uint32_t pixel : picture.pixels)
        common &= pixel;
    if ((common >> 24) == 0xff) {
        // Opaque pixels are RGB32's own: the image reads them where they are.
        using Keeper = std::shared_ptr<const Picture>;
        // The image doesn't own this buffer. The heap-allocated shared_ptr keeps the picture alive
        // until Qt runs the cleanup function, after the last image sharing the pixels is gone.
        return QImage(reinterpret_cast<const uchar*>(picture.pixels.data()), picture.width, picture.height,
                      static_cast<qsizetype>(picture.width) * 4, QImage::Format_RGB32,
                      [](void* keeper) { delete static_cast<Keeper*>(keeper); }, new Keeper(source));
    }
    QImage image(picture.width, picture.height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < picture.height; ++y)
        std::transform(picture.row(y), picture.row(y) + picture.width, reinterpret_cast<std::uint32_t*>(image.scanLine(y)),
                       [](std::uint32_t argb) { return qPremultiply(QRgb(argb)); });
    return image;
}

QImage toQImage(const Picture& picture)
{
    if (picture.empty())
        return {};
    QImage image(picture.width, picture.height, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height; ++y)
        std::copy_n(picture.row(y), picture.width, reinterpret_cast<std::uint32_t*>(image.scanLine(y)));
    return image;
}

}  // namespace platform::detail
