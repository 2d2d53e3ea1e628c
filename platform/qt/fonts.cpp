// The faces the game names, on this machine: the classic system font from its
// bitmap strikes where it is installed, metric-compatible outline faces otherwise.
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QtEndian>
#include <algorithm>
#include <memory>
#include <system_error>
#include <vector>

#if defined(__unix__) && !defined(__ANDROID__)
#include <dlfcn.h>
#include <locale.h>
#endif

#include "platform/qt/widgets.h"

namespace platform::detail {

// The classic font's file, mapped and never closed. Outside the anonymous namespace, so
// that the pointer is kept (nothing here reads it) and the leak checker sees it in use.
QFile* g_classicSansFile = nullptr;

namespace {

// Debian's fonts-wine: "MS Sans Serif" as bitmap strikes of 13, 16 and 20 pixels, Cyrillic included.
const char kClassicSansFile[] = "/usr/share/wine/fonts/ms_sans_serif.ttf";
const char kClassicSans[] = "MS Sans Serif";

struct Strike {
    int cell;             // the strike's pixel size: the line's height
    int characterHeight;  // the height the windows ask for: the cell less the internal leading
    int record;           // its place in the bitmap location table
    bool added;           // known to the font database yet
};

// The face's file, and its strikes by character height; empty when it is not installed.
QByteArray g_font;
std::vector<Strike> g_strikes;

constexpr int kEblcHeader = 8;   // version, number of strikes
constexpr int kEblcRecord = 48;  // one strike's sizes and metrics

// The table directory's entry of a table: its offset and length, or 0, 0.
std::pair<quint32, quint32> findTable(const QByteArray& font, const char* tag)
{
    const auto* bytes = reinterpret_cast<const uchar*>(font.constData());
    if (font.size() < 12)
        return {0, 0};
    const int count = qFromBigEndian<quint16>(bytes + 4);
    for (int i = 0; i < count && 12 + 16 * (i + 1) <= font.size(); ++i) {
        const uchar* entry = bytes + 12 + 16 * i;
        if (std::equal(tag, tag + 4, entry)) {
            const quint32 offset = qFromBigEndian<quint32>(entry + 8);
            const quint32 length = qFromBigEndian<quint32>(entry + 12);
            if (offset <= quint32(font.size()) && length <= quint32(font.size()) - offset)
                return {offset, length};
        }
    }
    return {0, 0};
}

// The strikes the bitmap location table lists, none added yet.
std::vector<Strike> readStrikes(const QByteArray& font)
{
    const auto [offset, length] = findTable(font, "EBLC");
    const auto* bytes = reinterpret_cast<const uchar*>(font.constData());
    const quint32 count = length >= kEblcHeader ? qFromBigEndian<quint32>(bytes + offset + 4) : 0;
    if (count == 0 || count > (length - kEblcHeader) / kEblcRecord)
        return {};
    std::vector<Strike> strikes;
    for (quint32 i = 0; i < count; ++i) {
        const uchar* record = bytes + offset + kEblcHeader + i * kEblcRecord;
        // In these strikes the internal leading equals the descent, so the ascent is the character height.
        const int ascent = static_cast<signed char>(record[16]);
        strikes.push_back({record[45], ascent, static_cast<int>(i), false});
    }
    std::sort(strikes.begin(), strikes.end(),
              [](const Strike& a, const Strike& b) { return a.characterHeight < b.characterHeight; });
    return strikes;
}

// Qt registers a bitmap face by its first strike alone, so a strike is added as a copy of
// the font that lists it first in its bitmap location table; the copies together give the
// face its sizes. Each is added when a font first asks for it: every copy costs the font
// database a scan of all its glyphs, and a window set asks for few sizes. False when the
// database refuses the face before any of its strikes is in use: it then counts as not
// installed.
bool addStrike(Strike& strike)
{
    if (strike.added)
        return true;
    QByteArray copy = g_font;
    if (strike.record != 0) {
        const quint32 offset = findTable(copy, "EBLC").first;
        char* records = copy.data() + offset + kEblcHeader;
        std::swap_ranges(records, records + kEblcRecord, records + strike.record * kEblcRecord);
    }
    if (QFontDatabase::addApplicationFontFromData(copy) >= 0) {
        strike.added = true;
        return true;
    }
    if (std::none_of(g_strikes.begin(), g_strikes.end(), [](const Strike& s) { return s.added; })) {
        g_strikes.clear();
        g_font.clear();
        return false;
    }
    return true;  // the sizes in use stand in for it
}

bool isBitmapFamily(const QString& family)
{
    return !g_strikes.empty() && family == QLatin1String(kClassicSans);
}

// The strike the classic system picks for a character height: the largest that is not
// taller, or the smallest when all are. 0 when the face turns out not to be usable.
int cellFor(int characterHeight)
{
    Strike* chosen = &g_strikes.front();
    for (Strike& strike : g_strikes)
        if (strike.characterHeight <= characterHeight)
            chosen = &strike;
    const int cell = chosen->cell;
    return addStrike(*chosen) ? cell : 0;
}

// The face's file, read where it lies as the font library reads installed fonts: it
// stays open and mapped for as long as the program runs, since the font database
// keeps the bytes of the faces added to it. Empty when it cannot be read.
QByteArray classicSansFile()
{
    auto file = std::make_unique<QFile>(QString::fromLatin1(kClassicSansFile));
    if (file->size() > 16 * 1024 * 1024 || !file->open(QIODevice::ReadOnly))
        return {};
    if (const uchar* mapped = file->map(0, file->size())) {
        const qint64 size = file->size();
        g_classicSansFile = file.release();
        return QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), size);
    }
    return file->readAll();
}

}  // namespace

std::jthread readFontConfiguration()
{
#if defined(__unix__) && !defined(__ANDROID__)
    // The library Qt's font database uses, found where Qt's libraries brought it in.
    using Init = int (*)();
    const auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit"));
    if (!init)
        return {};
    // Qt sets the process's locale from the environment meanwhile; the thread reads in
    // that same locale as its own, untouched by the change.
    locale_t locale = newlocale(LC_ALL_MASK, "", locale_t(0));
    if (!locale)
        locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    if (!locale)
        return {};
    try {
        return std::jthread([init, locale] {
            uselocale(locale);
            init();
            uselocale(LC_GLOBAL_LOCALE);
            freelocale(locale);
        });
    } catch (const std::system_error&) {
        freelocale(locale);  // no thread: Qt reads it when it needs it
        return {};
    }
#else
    return {};
#endif
}

void installFaces()
{
    static const QByteArray file = classicSansFile();
    g_font = file;
    g_strikes = readStrikes(g_font);
    if (g_strikes.empty())
        g_font.clear();
}

// The other faces the game names are asked for by their metric-compatible stand-ins,
// which spares the font matcher a failed look-up.
QString localFace(const QString& face)
{
    if (face == QLatin1String(kClassicSans) && !g_strikes.empty())
        return face;
    if (face == QLatin1String("Arial") || face == QLatin1String(kClassicSans))
        return QStringLiteral("Liberation Sans");
    if (face == QLatin1String("Times New Roman"))
        return QStringLiteral("Liberation Serif");
    return face;
}

QFont localFont(const QFont& inherited, const Font& font)
{
    QFont qfont = inherited;
    if (!font.face.empty())
        qfont.setFamily(localFace(toQt(font.face)));
    bool bitmap = isBitmapFamily(qfont.family());
    const int cell = bitmap && font.height > 0 ? cellFor(font.height) : 0;
    if (bitmap && font.height > 0 && cell == 0) {
        qfont.setFamily(localFace(QString::fromLatin1(kClassicSans)));
        bitmap = false;
    }
    if (font.height > 0)
        qfont.setPixelSize(bitmap ? cell : font.height);
    qfont.setBold(font.bold);
    qfont.setItalic(font.italic);
    // A bold bitmap glyph is the glyph drawn twice, a pixel apart, a pixel wider.
    qfont.setLetterSpacing(QFont::AbsoluteSpacing, bitmap && font.bold ? 1 : 0);
    return qfont;
}

bool isBitmapFace(const QFont& font)
{
    return isBitmapFamily(font.family());
}

bool boldIsDrawnTwice(const QFont& font)
{
    return font.bold() && isBitmapFace(font);
}

bool drawsUnscaled(const QPainter& painter)
{
    // A widget rendered onto a scaled picture keeps its own ratio; the scale is in the transform.
    const bool scaled = (painter.device() && painter.device()->devicePixelRatio() != 1.0)
                        || painter.deviceTransform().m11() != 1.0;
    return scaled && isBitmapFace(painter.font());
}

void drawUnscaled(QPainter& painter, const QRect& rect, const std::function<void(QPainter&, const QRect&)>& draw)
{
    QImage unscaled(rect.size(), QImage::Format_ARGB32_Premultiplied);
    unscaled.fill(Qt::transparent);
    QPainter onPicture(&unscaled);
    onPicture.setFont(painter.font());
    onPicture.setPen(painter.pen());
    onPicture.setBrush(painter.brush());
    draw(onPicture, QRect(QPoint(0, 0), rect.size()));
    onPicture.end();
    // Pixel for pixel: a scaled screen's painter may smooth enlarged pictures by default.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(rect.topLeft(), unscaled);
    painter.restore();
}

}  // namespace platform::detail
