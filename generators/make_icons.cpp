// Draws the desktop icons at the usual sizes from the small application icon.
//   make_icons OUTDIR NAME IMAGE MASK [IMAGE MASK]...
// writes OUTDIR/<n>x<n>/apps/NAME.png for n = 16, 32, 48, 64, 128, 256. Each size is drawn
// from one of the images at a whole-number scale, with nearest-neighbour scaling so that
// the pixel art stays sharp, centred on a transparent square. The images
// have no alpha: each MASK (white = transparent, as an icon's AND mask) gives its shape.
#include <QDir>
#include <QImage>
#include <QStringList>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSizes[] = {16, 32, 48, 64, 128, 256};

QImage loadSource(const QString& imageFile, const QString& maskFile)
{
    QImage image(imageFile);
    const QImage mask(maskFile);
    if (image.isNull() || mask.size() != image.size())
        return {};
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(mask.pixel(x, y)) > 127)
                image.setPixel(x, y, 0);
    return image;
}

// The largest image that fits the size at least twice: the full design wherever it can be
// shown sharply. Sizes that no image fits twice take the one that fills them best.
const QImage* sourceFor(const std::vector<QImage>& sources, int size)
{
    const QImage* best = nullptr;
    for (const QImage& source : sources) {
        const int longest = std::max(source.width(), source.height());
        if (2 * longest <= size && (!best || longest > std::max(best->width(), best->height())))
            best = &source;
    }
    if (best)
        return best;
    int bestSide = 0;
    for (const QImage& source : sources) {
        const int longest = std::max(source.width(), source.height());
        const int side = longest <= size ? size / longest * longest : 0;
        if (side > bestSide) {
            best = &source;
            bestSide = side;
        }
    }
    return best;
}

QImage drawAt(const std::vector<QImage>& sources, int size)
{
    const QImage* best = sourceFor(sources, size);
    QImage icon(size, size, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    if (!best) {
        // Every source is larger than this size: fall back to smooth scaling.
        const QImage scaled = sources.front().scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        for (int y = 0; y < scaled.height(); ++y)
            for (int x = 0; x < scaled.width(); ++x)
                icon.setPixel(x + (size - scaled.width()) / 2, y + (size - scaled.height()) / 2, scaled.pixel(x, y));
        return icon;
    }
    const int factor = size / std::max(best->width(), best->height());
    const int left = (size - best->width() * factor) / 2, top = (size - best->height() * factor) / 2;
    for (int y = 0; y < best->height() * factor; ++y)
        for (int x = 0; x < best->width() * factor; ++x)
            icon.setPixel(left + x, top + y, best->pixel(x / factor, y / factor));
    return icon;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 5 || (argc - 3) % 2 != 0) {
        std::fprintf(stderr, "usage: make_icons OUTDIR NAME IMAGE MASK [IMAGE MASK]...\n");
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    std::vector<QImage> sources;
    for (int i = 3; i < argc; i += 2) {
        sources.push_back(loadSource(QString::fromLocal8Bit(argv[i]), QString::fromLocal8Bit(argv[i + 1])));
        if (sources.back().isNull()) {
            std::fprintf(stderr, "make_icons: cannot read %s with its mask %s\n", argv[i], argv[i + 1]);
            return 1;
        }
    }
    for (const int size : kSizes) {
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(outDir).arg(size);
        const QString file = QStringLiteral("%1/%2.png").arg(dir, name);
        if (!QDir().mkpath(dir) || !drawAt(sources, size).save(file, "PNG")) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
