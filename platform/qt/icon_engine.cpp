// The icon engine behind the back end's icons: fixed pixmaps, drawn as they are.
#include <QApplication>
#include <QIconEngine>
#include <QStyle>
#include <QStyleOption>
#include <utility>

#include "platform/qt/widgets.h"

namespace platform::detail {

namespace {

// Serves an icon from a fixed list of pixmaps, shrinking one when it is too large but never
// enlarging it. Size queries and drawing both go through nearest, which picks a pixmap, and
// fitted, which limits its size, so the reported size matches what is drawn. Painting takes its
// picture from pixmap and centres it.
class FixedIconEngine final : public QIconEngine {
public:
    explicit FixedIconEngine(QList<QPixmap> pixmaps) : m_pixmaps(std::move(pixmaps)) {}

    QIconEngine* clone() const override { return new FixedIconEngine(m_pixmaps); }
    QString key() const override { return QStringLiteral("sdvFixed"); }
    bool isNull() override { return m_pixmaps.isEmpty(); }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const QPixmap& pixmap : m_pixmaps)
            sizes.append(pixmap.size());
        return sizes;
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        // Null only when the list is empty; the answer is then an invalid size.
        const QPixmap* chosen = nearest(size);
        return chosen ? fitted(chosen->size(), size) : QSize();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        const QPixmap* chosen = nearest(size);
        if (!chosen)
            return {};
        QPixmap pixmap = *chosen;
        const QSize fit = fitted(pixmap.size(), size);
        if (fit != pixmap.size())
            pixmap = pixmap.scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // The style derives the greyed or highlighted look from the pixmap already scaled. Other
        // modes get it unchanged.
        if (mode == QIcon::Disabled || mode == QIcon::Selected) {
            QStyleOption option;
            option.palette = QGuiApplication::palette();
            pixmap = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
        }
        return pixmap;
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal) override
    {
        // The scale factor is ignored: the size alone decides the pixmap.
        return pixmap(size, mode, state);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QPixmap drawn = pixmap(rect.size(), mode, state);
        const QSize size = drawn.size();
        // A pixmap smaller than the rectangle keeps its size: 16 pixels in a width of 20 start 2
        // pixels in.
        painter->drawPixmap(QRect(rect.topLeft() + QPoint((rect.width() - size.width()) / 2,
                                                          (rect.height() - size.height()) / 2),
                                  size),
                            drawn);
    }

private:
    // The smallest that covers the size, or else the largest.
    const QPixmap* nearest(const QSize& size) const
    {
        const QPixmap* chosen = nullptr;
        for (const QPixmap& pixmap : m_pixmaps) {
            const bool covers = pixmap.width() >= size.width() && pixmap.height() >= size.height();
            const bool chosenCovers = chosen && chosen->width() >= size.width() && chosen->height() >= size.height();
            const qint64 area = qint64(pixmap.width()) * pixmap.height();
            const qint64 chosenArea = chosen ? qint64(chosen->width()) * chosen->height() : 0;
            // With 16, 32 and 48 pixel squares, a request for 24 moves from 16 to 32, which covers
            // it, and stays there since 48 has more area. A request for 64 is covered by none and
            // ends at 48. Equal areas keep the earlier entry. The pointer returned points into
            // m_pixmaps.
            if (!chosen || (covers && (!chosenCovers || area < chosenArea)) || (!covers && !chosenCovers && area > chosenArea))
                chosen = &pixmap;
        }
        return chosen;
    }
    static QSize fitted(const QSize& actual, const QSize& wanted)
    {
        if (actual.width() <= wanted.width() && actual.height() <= wanted.height())
            return actual;
        // Keeps the proportions: 32x16 wanted at 24x24 becomes 24x12.
        return actual.scaled(wanted, Qt::KeepAspectRatio);
    }

    QList<QPixmap> m_pixmaps;
};

}  // namespace

QIcon fixedIcon(const QList<QPixmap>& pixmaps)
{
    // The icon takes ownership of the engine and deletes it.
    return QIcon(new FixedIconEngine(pixmaps));
}

}  // namespace platform::detail
