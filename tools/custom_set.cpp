// Makes the player's own picture set from any picture: fifteen 50 × 50 pieces and a preview.
#include "tools/custom_set.h"

#include "tools/bmp_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRandomGenerator>
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <system_error>
#include <vector>

namespace customset {

// Turns one picture into sixteen BMP files and puts them into a folder as a whole or not at all.
// makeCustom() reads the arguments, readPicture() examines the file before decoding it, and
// writeSet() squares, cuts and stores the result. Known failures travel up as SetError, with an
// exit code and a text in two languages, and makeCustom() prints both texts and returns the code.
// Writing takes two passes, first temporaries and then moves into place, with ending signals held
// meanwhile, so that a failure in either pass can be undone.
SetError::SetError(Exit code, const QString& english, const QString& russian)
    : std::runtime_error(english.toStdString()),
      m_code(code),
      m_english(english.toStdString()),
      m_russian(russian.toStdString())
{
}

// The order matters to writeSet(): index k - 1 is piece k, and index 15 is the preview.
QStringList setFileNames()
{
    QStringList names;
    for (int k = 1; k <= 15; ++k)
        names << QStringLiteral("custom%1.bmp").arg(k);
    names << QStringLiteral("customall.bmp");
    return names;
}

namespace {

// Returns the error for the caller to throw. Both values go into one arg() call, so a %2 inside a
// file name is not taken for a placeholder.
SetError unreadable(const QString& fileName, const QString& reason)
{
    return SetError(Exit::Unreadable,
                    QStringLiteral("cannot read the picture \"%1\": %2").arg(fileName, reason),
                    QStringLiteral("не удаётся прочитать рисунок «%1»: %2").arg(fileName, reason));
}

SetError incomplete(const QString& fileName)
{
    return SetError(Exit::Incomplete,
                    QStringLiteral("the picture \"%1\" is cut short: the file ends before the picture does")
                        .arg(fileName),
                    QStringLiteral("рисунок «%1» обрезан: файл кончается раньше рисунка").arg(fileName));
}

SetError tooSmall(const QString& fileName, QSize size)
{
    const QString text = QStringLiteral("%1 × %2").arg(size.width()).arg(size.height());
    return SetError(Exit::TooSmall,
                    QStringLiteral("the picture \"%1\" is %2 pixels; it needs at least 16 × 16").arg(fileName, text),
                    QStringLiteral("рисунок «%1» размером %2 пикселей; нужно не меньше 16 × 16").arg(fileName, text));
}

// Reads a file front to back in blocks, so that a large photo is never held whole.
class Scanner {
public:
    explicit Scanner(QIODevice& device) : m_device(device) {}

    // The next byte, or -1 at the end.
    int next()
    {
        // Also true before the first read, when the block is empty, so no separate start is
        // needed.
        if (m_at == m_block.size() && !fill())
            return -1;
        // Through unsigned char, since where char is signed a 0xff byte would come out as -1, the
        // sign of the end.
        return static_cast<unsigned char>(m_block[m_at++]);
    }

    // False when the file ends first.
    bool skip(qint64 count)
    {
        // Uses up the rest of the block and goes on: with 10 bytes left and 25 to skip, 15 remain
        // for the next block. A skip that stops exactly at the end of the file succeeds.
        while (count > m_block.size() - m_at) {
            count -= m_block.size() - m_at;
            if (!fill())
                return false;
        }
        m_at += count;
        return true;
    }

    // Moves past the next 0xFF byte; false when there is none.
    bool pastNextFF()
    {
        for (;;) {
            const char* from = m_block.constData() + m_at;
            if (const void* ff = std::memchr(from, 0xff, static_cast<std::size_t>(m_block.size() - m_at))) {
                // One past the byte found, so that next() then gives the marker's code.
                m_at += static_cast<const char*>(ff) - from + 1;
                return true;
            }
            if (!fill())
                return false;
        }
    }

    // A big-endian number of count bytes, or -1 at the end.
    qint64 number(int count)
    {
        // Bytes 0x01 0x02 give 258. Even four bytes stay positive in 64 bits, so -1 cannot be
        // mistaken for a value.
        qint64 value = 0;
        for (int i = 0; i < count; ++i) {
            const int byte = next();
            if (byte < 0)
                return -1;
            value = value << 8 | byte;
        }
        return value;
    }

private:
    bool fill()
    {
        // A failed read gives an empty block just as the end does, and callers take both for the
        // end of the file.
        m_block = m_device.read(64 * 1024);
        m_at = 0;
        return !m_block.isEmpty();
    }

    QIODevice& m_device;
    QByteArray m_block;
    qsizetype m_at = 0;
};

// The markers of a JPEG that stand alone, without a length: TEM, the restarts, and the
// 0x00 that follows a 0xFF inside the compressed data.
bool standsAlone(int marker)
{
    return marker == 0x00 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7);
}

struct JpegLayout {
    bool complete = false;     // the end marker is there
    bool progressive = false;  // decoded whole, as coefficients, whatever the scale asked for
};

// Walks the JPEG's segments by their lengths, and its compressed data up to the next
// marker, until the end-of-image marker. Data after it (a camera's appended video) is not
// the picture's.
JpegLayout jpegLayout(QIODevice& file)
{
    Scanner in(file);
    // Starts as incomplete, so each early return below reports a file that breaks off or is
    // malformed.
    JpegLayout layout;
    if (in.next() != 0xff || in.next() != 0xd8)
        return layout;
    for (;;) {
        if (!in.pastNextFF())
            return layout;
        // Fill bytes of 0xff may stand before a marker's code; the loop runs past them.
        int marker = in.next();
        while (marker == 0xff)
            marker = in.next();
        if (marker < 0)
            return layout;
        // Reading a length here would take compressed data for a size and jump to a wrong place.
        if (standsAlone(marker))
            continue;
        if (marker == 0xd9) {
            layout.complete = true;
            return layout;
        }
        // The start-of-frame codes of the progressive modes. readPicture() then allows memory for
        // the whole picture and asks for no scaling.
        if (marker == 0xc2 || marker == 0xc6 || marker == 0xca || marker == 0xce)
            layout.progressive = true;
        const qint64 length = in.number(2);
        // The length counts its own two bytes, so 2 is an empty segment and less is malformed.
        // After a start of scan this passes the scan's header alone; the search for the next 0xFF
        // then runs through the data.
        if (length < 2 || !in.skip(length - 2))
            return layout;
    }
}

// Walks the PNG's chunks by their lengths up to IEND.
bool pngComplete(QIODevice& file)
{
    Scanner in(file);
    // The signature that opens a PNG is eight bytes long.
    if (!in.skip(8))
        return false;
    for (;;) {
        const qint64 length = in.number(4);
        const qint64 type = in.number(4);
        if (length < 0 || type < 0)
            return false;
        if (type == 0x49454e44)  // IEND
            return true;
        // The length covers the data alone: a chunk of 13 bytes is passed by skipping 17.
        if (!in.skip(length + 4))  // the data and its CRC
            return false;
    }
}

qint64 mebibytes(qint64 bytes)
{
    // Rounds up, so one byte over a mebibyte is shown as 2 and a need above the limit never
    // appears equal to it.
    return (bytes + (1 << 20) - 1) >> 20;
}

}  // namespace

// The checks run from cheap to costly: the kind of file, its completeness, the size in its header,
// the memory it would take, and only then the decoding. What comes back is square and already
// turned as its orientation says, but not yet of the final size.
QImage readPicture(const QString& fileName)
{
    if (QFileInfo(fileName).isDir()) {
        throw SetError(Exit::Unreadable, QStringLiteral("\"%1\" is a folder, not a picture").arg(fileName),
                       QStringLiteral("«%1» — папка, а не рисунок").arg(fileName));
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw unreadable(fileName, file.errorString());
    const QByteArray format = QImageReader::imageFormat(&file);
    if (format.isEmpty()) {
        throw SetError(Exit::Unreadable,
                       QStringLiteral("\"%1\" is not a picture of a format this command reads (PNG, JPEG, BMP, GIF …)")
                           .arg(fileName),
                       QStringLiteral("«%1» — не рисунок в формате, который читает эта команда (PNG, JPEG, BMP, GIF …)")
                           .arg(fileName));
    }

    JpegLayout jpeg;
    if (format == "jpeg") {
        // A cut JPEG may still decode, with the missing part filled in, so completeness is settled
        // before the decoder sees the file.
        jpeg = jpegLayout(file);
        if (!jpeg.complete)
            throw incomplete(fileName);
    } else if (format == "png" && !pngComplete(file)) {
        throw incomplete(fileName);
    }
    // The walks above have moved the position, and the reader must begin at the start.
    file.seek(0);

    // Qt's own limit stands behind the estimate below.
    QImageReader::setAllocationLimit(static_cast<int>(kDecodeLimit >> 20));
    QImageReader reader(&file, format);
    reader.setAutoTransform(true);
    reader.setQuality(100);  // accurate decoding and smooth scaling
    // The size before turning, read without decoding. Where a format does not tell it, the
    // estimate is passed over, and Qt's limit and the size check after decoding remain.
    const QSize stored = reader.size();
    const bool scaled = format == "jpeg" && !jpeg.progressive && stored.isValid() &&
                        reader.supportsOption(QImageIOHandler::ClipRect) &&
                        reader.supportsOption(QImageIOHandler::ScaledSize);

    if (stored.isValid()) {
        // A quarter turn swaps the sides, and its bit is set in 270 degrees and the mirrored turns
        // too. The error then names the size as the user sees it.
        const QSize size = reader.transformation() & QImageIOHandler::TransformationRotate90 ? stored.transposed() : stored;
        if (size.width() < kMinimumSide || size.height() < kMinimumSide)
            throw tooSmall(fileName, size);
        // libjpeg scales by eighths, so a scaled JPEG is never decoded larger than an
        // eighth of its square, or 200 × 200. A progressive JPEG is held whole as 16-bit
        // coefficients, up to three for each pixel; other formats as pixels.
        const qint64 pixels = qint64(stored.width()) * stored.height();
        const qint64 side = std::min(stored.width(), stored.height());
        const int depth = QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel();
        // A picture of 4000 × 3000 counts as 48,000,000 bytes at 32 bits a pixel and as 72,000,000
        // when a progressive JPEG. Scaled, it needs 376 × 376 × 4 = 565,504, if that is above the
        // kSide square.
        qint64 bytes = pixels * std::max(depth, 32) / 8;
        if (scaled)
            bytes = std::max<qint64>(side / 8 + 1, kSide) * std::max<qint64>(side / 8 + 1, kSide) * 4;
        else if (jpeg.progressive)
            bytes = pixels * 6;
        if (bytes > kDecodeLimit) {
            const QString text = QStringLiteral("%1 × %2").arg(stored.width()).arg(stored.height());
            const QString need = QString::number(mebibytes(bytes));
            const QString limit = QString::number(kDecodeLimit >> 20);
            throw SetError(Exit::TooLarge,
                           QStringLiteral("the picture \"%1\" is %2 pixels, too large to decode: it would take "
                                          "%3 MiB of memory, and this command takes at most %4 MiB")
                               .arg(fileName, text, need, limit),
                           QStringLiteral("рисунок «%1» размером %2 пикселей слишком велик: на его чтение нужно "
                                          "%3 МиБ памяти, а эта команда берёт не больше %4 МиБ")
                               .arg(fileName, text, need, limit));
        }
    }

    if (scaled) {
        // The stored picture's centred square is the turned picture's centred square too.
        const int side = std::min(stored.width(), stored.height());
        // The clip is in stored coordinates, before the turn: 4000 × 3000 gives a square of 3000
        // that starts at x = 500, y = 0.
        reader.setClipRect(QRect((stored.width() - side) / 2, (stored.height() - side) / 2, side, side));
        // A smaller square is left as it is here; squarePicture() enlarges it.
        if (side > kSide)
            reader.setScaledSize(QSize(kSide, kSide));
    }
    QImage picture = reader.read();
    if (picture.isNull()) {
        // With no size beforehand the header may be at fault, so the picture counts as unreadable;
        // with one, the header was good and the data is damaged.
        if (!stored.isValid())
            throw unreadable(fileName, reader.errorString());
        throw SetError(Exit::Incomplete,
                       QStringLiteral("the picture \"%1\" is damaged: its data does not decode (%2)")
                           .arg(fileName, reader.errorString()),
                       QStringLiteral("рисунок «%1» повреждён: его данные не читаются (%2)")
                           .arg(fileName, reader.errorString()));
    }
    // Needed for formats that gave no size before decoding.
    if (picture.width() < kMinimumSide || picture.height() < kMinimumSide)
        throw tooSmall(fileName, picture.size());
    if (picture.width() != picture.height()) {
        const int side = std::min(picture.width(), picture.height());
        picture = picture.copy((picture.width() - side) / 2, (picture.height() - side) / 2, side, side);
    }
    return picture;
}

QString gameFolder()
{
#ifdef Q_OS_WIN
    return QCoreApplication::applicationDirPath();
#else
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // The XDG rules ignore a relative path, so such a value falls through to HOME. With neither
    // there is no folder, and the empty result makes makeCustom() ask for one.
    if (dataHome.startsWith(QLatin1Char('/')))
        return dataHome + QStringLiteral("/sdvigayki");
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty())
        return {};
    return home + QStringLiteral("/.local/share/sdvigayki");
#endif
}

QImage squarePicture(const QImage& picture)
{
    const int side = std::min(picture.width(), picture.height());
    // Premultiplied before scaling, so that the hidden colour of transparent pixels does not bleed
    // into the edges.
    QImage square = picture.copy((picture.width() - side) / 2, (picture.height() - side) / 2, side, side)
                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (side != kSide)
        square = square.scaled(kSide, kSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    // Transparent parts are laid on white: a BMP of 24 bits has no alpha.
    QImage flat(kSide, kSide, QImage::Format_RGB32);
    for (int y = 0; y < kSide; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(square.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(flat.scanLine(y));
        for (int x = 0; x < kSide; ++x) {
            // With premultiplied colours, white below simply adds what alpha leaves open: black at
            // alpha 128 becomes 127 in each channel. The cap keeps the sum within a byte.
            const int cover = 255 - qAlpha(in[x]);
            out[x] = qRgb(std::min(255, qRed(in[x]) + cover),
                          std::min(255, qGreen(in[x]) + cover),
                          std::min(255, qBlue(in[x]) + cover));
        }
    }
    return flat;
}

QImage pieceOf(const QImage& square, int k)
{
    // k counts from 1, row by row: piece 6 is in column 1 of row 1, one kPiece in from the left
    // and from the top.
    return square.copy(kPiece * ((k - 1) % 4), kPiece * ((k - 1) / 4), kPiece, kPiece);
}

QImage halve(const QImage& square)
{
    const QImage rgb = square.convertToFormat(QImage::Format_RGB32);
    QImage half(rgb.width() / 2, rgb.height() / 2, QImage::Format_RGB32);
    for (int y = 0; y < half.height(); ++y) {
        const auto* top = reinterpret_cast<const QRgb*>(rgb.constScanLine(2 * y));
        const auto* bottom = reinterpret_cast<const QRgb*>(rgb.constScanLine(2 * y + 1));
        auto* out = reinterpret_cast<QRgb*>(half.scanLine(y));
        for (int x = 0; x < half.width(); ++x) {
            const QRgb a = top[2 * x], b = top[2 * x + 1], c = bottom[2 * x], d = bottom[2 * x + 1];
            // The mean of a 2 × 2 block, where adding 2 rounds to the nearest: 1, 2, 2, 2 give 9 /
            // 4 = 2 instead of 1. An odd last row or column would be dropped.
            out[x] = qRgb((qRed(a) + qRed(b) + qRed(c) + qRed(d) + 2) / 4,
                          (qGreen(a) + qGreen(b) + qGreen(c) + qGreen(d) + 2) / 4,
                          (qBlue(a) + qBlue(b) + qBlue(c) + qBlue(d) + 2) / 4);
        }
    }
    return half;
}

namespace {

std::filesystem::path toPath(const QString& path)
{
    // Goes through UTF-16 because on Windows a narrow string would be read in the local code page
    // and Cyrillic names would suffer.
    return std::filesystem::path(path.toStdU16String());
}

}  // namespace

// The file lies in the target's own folder, so that the later move is a rename within one file
// system. The name is returned only when all bytes are written; on failure the partial file is
// removed. Empty bytes make an empty file, which writeSet() uses to reserve a name.
QString FolderOps::writeTemporary(const QString& finalPath, const QByteArray& bytes)
{
    const QFileInfo target(finalPath);
    for (int attempt = 0;; ++attempt) {
        const QString name = target.dir().filePath(
            QStringLiteral(".%1.%2.tmp").arg(target.fileName()).arg(QRandomGenerator::global()->generate(), 8, 16,
                                                                       QLatin1Char('0')));
        // NewOnly never reuses a name, and leaves the file's permissions to the umask.
        QFile file(name);
        // Unbuffered, so that a full disk shows at the write and not later, at the close.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            // Only a clash of names is worth another try, up to sixteen of them; missing rights or
            // a missing folder fail at once.
            if (file.error() == QFileDevice::OpenError && QFileInfo::exists(name) && attempt < 16)
                continue;
            throw Failure(file.errorString());
        }
        // A write cut short (a disk that fills up) sets no error; the next write says why.
        qint64 written = 0;
        while (written < bytes.size()) {
            const qint64 count = file.write(bytes.constData() + written, bytes.size() - written);
            if (count <= 0) {
                // The reason is copied before close(), which may clear it, and the file is closed
                // before removal because Windows does not delete an open one.
                const QString reason = file.errorString();
                file.close();
                QFile::remove(name);
                throw Failure(reason);
            }
            written += count;
        }
        file.close();
        return name;
    }
}

void FolderOps::move(const QString& from, const QString& to)
{
    std::error_code error;
    // The rename replaces a file already at the new name, which writeSet() needs when the backup's
    // name is held by an empty file.
    std::filesystem::rename(toPath(from), toPath(to), error);
    if (error)
        throw Failure(QString::fromStdString(error.message()));
}

void FolderOps::remove(const QString& path) noexcept
{
    // Errors are dropped, because undo() calls this and must go on with the remaining files.
    std::error_code error;
    std::filesystem::remove(toPath(path), error);
}

namespace {

bool isTaken(const QFileInfo& file)
{
    // exists() follows a link, so a link to nothing would pass for a free name without the second
    // test.
    return file.exists() || file.isSymLink();
}

// One file of the set on its way into place.
struct Step {
    QString finalPath;
    QString temporary;
    QString backup;          // the file it replaces, moved aside until the set is complete
    bool reserved = false;   // backup names an empty file made to hold the name
    // Set once the old file lies under the backup's name.
    bool backedUp = false;
    // Set once the new file has its final name; the temporary name is then gone.
    bool placed = false;
};

// Best effort: a failure while undoing leaves the rest to undo.
void undo(std::vector<Step>& steps, FolderOps& ops) noexcept
{
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        // The new file is under one name or the other. It goes first, so that the final name is
        // free for the old file.
        ops.remove(step->placed ? step->finalPath : step->temporary);
        if (step->backedUp) {
            try {
                ops.move(step->backup, step->finalPath);
            } catch (...) {
            }
        } else if (step->reserved) {
            // The backup is still the empty placeholder and the old file never moved; moving it
            // back would replace that file with nothing.
            ops.remove(step->backup);
        }
    }
}

// The signals that end a command: one of them while the set goes into place is held
// until the set is undone, so that no temporary file outlives the command.
constexpr int kEndingSignals[] = {
    SIGINT,
    SIGTERM,
#ifdef SIGHUP
    SIGHUP,
#endif
};

// Of this type because a signal handler may write to it at any moment while ordinary code reads
// it.
volatile std::sig_atomic_t g_writing = 0;
volatile std::sig_atomic_t g_caught = 0;

extern "C" void holdSignal(int signal)
{
    // Reached when a signal comes after end() has cleared g_writing but before the old handler is
    // back; it then takes its default effect.
    if (!g_writing) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    // Only noted, since little may be done inside a handler; check() turns it into an exception at
    // the next step.
    g_caught = signal;
}

struct Interrupted {};

class Interruption {
public:
    Interruption()
    {
        // Both flags are set before the handlers go in, so that the first signal caught is held
        // and not cleared again.
        g_caught = 0;
        g_writing = 1;
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
            m_previous[i] = std::signal(kEndingSignals[i], holdSignal);
            if (m_previous[i] == SIG_IGN)  // as for a command started in the background
                std::signal(kEndingSignals[i], SIG_IGN);
        }
    }
    ~Interruption() { end(); }

    // Called between files, so a signal waits for the current write or move to finish and undo()
    // finds flags that match the disk.
    void check() const
    {
        if (g_caught)
            throw Interrupted{};
    }

    // Gives the signals back their way; one that came meanwhile takes it now.
    void end()
    {
        // writeSet() calls end() itself and the destructor calls it again; the second call does
        // nothing.
        if (!g_writing)
            return;
        // Cleared first: a signal that came while the handlers are being put back would otherwise
        // be noted too late and could be lost.
        g_writing = 0;
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
            std::signal(kEndingSignals[i], m_previous[i]);
        // Raised after the handlers are back, so it meets the earlier handler or the default,
        // which ends the process here.
        if (const int signal = g_caught)
            std::raise(signal);
    }

private:
    using Handler = void (*)(int);
    Handler m_previous[std::size(kEndingSignals)] = {};
};

}  // namespace

// Checks all names before writing, makes the sixteen temporaries, then moves each into place with
// any old file set aside. Old files are deleted only when the whole set stands. Returns the folder
// in the platform's notation for the message.
QString writeSet(const QImage& picture, const QString& folder, bool force, FolderOps& ops)
{
    const QFileInfo folderInfo(folder);
    if (!folderInfo.exists()) {
        throw SetError(Exit::CannotWrite,
                       QStringLiteral("the folder \"%1\" does not exist").arg(folder),
                       QStringLiteral("папки «%1» нет").arg(folder));
    }
    if (!folderInfo.isDir()) {
        throw SetError(Exit::CannotWrite,
                       QStringLiteral("\"%1\" is not a folder").arg(folder),
                       QStringLiteral("«%1» — не папка").arg(folder));
    }
    const QDir dir(folderInfo.absoluteFilePath());
    const QString where = QDir::toNativeSeparators(dir.absolutePath());

    const QStringList names = setFileNames();
    for (const QString& name : names) {
        const QFileInfo existing(dir.filePath(name));
        if (!isTaken(existing))
            continue;
        if (!force) {
            throw SetError(Exit::SetExists,
                           QStringLiteral("%1 is already in %2; nothing written (--force replaces the set)")
                               .arg(name, where),
                           QStringLiteral("%1 уже есть в %2; ничего не записано (--force заменяет набор)")
                               .arg(name, where));
        }
        // Even with force a folder under one of the names is not replaced, and finding it now
        // leaves the disk untouched.
        if (existing.isDir()) {
            throw SetError(Exit::CannotWrite,
                           QStringLiteral("%1 in %2 is a folder; nothing written").arg(name, where),
                           QStringLiteral("%1 в %2 — папка; ничего не записано").arg(name, where));
        }
    }

    const QImage square = squarePicture(picture);
    std::vector<Step> steps;
    Interruption interruption;
    try {
        for (int k = 1; k <= 16; ++k) {
            interruption.check();
            Step step;
            step.finalPath = dir.filePath(names[k - 1]);
            step.temporary = ops.writeTemporary(step.finalPath, tools::bmp24(k <= 15 ? pieceOf(square, k) : halve(square)));
            // Kept only after the write succeeded; a failed writeTemporary() has already removed
            // its own file, so there is nothing for undo() to know.
            steps.push_back(step);
        }
        for (Step& step : steps) {
            interruption.check();
            // Asked again, since a file may have appeared after the first check.
            if (isTaken(QFileInfo(step.finalPath))) {
                // The empty file holds the backup's name until the move replaces it. Each flag
                // below is set right after its action, so that undo() knows how far this step
                // came.
                step.backup = ops.writeTemporary(step.finalPath, {});
                step.reserved = true;
                ops.move(step.finalPath, step.backup);
                step.backedUp = true;
            }
            ops.move(step.temporary, step.finalPath);
            step.placed = true;
        }
        // The last point at which a signal undoes the set. One that comes later lets the finished
        // set stand and takes effect in end().
        interruption.check();
    } catch (const FolderOps::Failure& e) {
        undo(steps, ops);
        const QString reason = QString::fromStdString(e.what());
        const QString given = QDir::toNativeSeparators(folder);
        throw SetError(Exit::CannotWrite,
                       QStringLiteral("cannot write the set into the folder \"%1\": %2; nothing written").arg(given, reason),
                       QStringLiteral("не удаётся записать набор в папку «%1»: %2; ничего не записано").arg(given, reason));
    } catch (const Interrupted&) {
        undo(steps, ops);
        // The files are undone before the signal is passed on, since it may end the process here.
        // If an earlier handler returns, the error below is reported.
        interruption.end();
        throw SetError(Exit::CannotWrite, QStringLiteral("interrupted; nothing written"),
                       QStringLiteral("прервано; ничего не записано"));
    } catch (...) {
        // Other exceptions, such as a lack of memory, leave no half-written set either, but pass
        // on unchanged.
        undo(steps, ops);
        throw;
    }
    // No undoing after this point, so the old files can go.
    for (const Step& step : steps) {
        if (step.backedUp)
            ops.remove(step.backup);
    }
    interruption.end();
    return where;
}

namespace {

#ifdef Q_OS_WIN
#define SDV_HELP_GAME_FOLDER_EN "the folder of this program.\n"
#define SDV_HELP_GAME_FOLDER_RU "папку этой программы.\n"
#else
#define SDV_HELP_GAME_FOLDER_EN "$XDG_DATA_HOME/sdvigayki, or else ~/.local/share/sdvigayki (made when missing).\n"
#define SDV_HELP_GAME_FOLDER_RU "$XDG_DATA_HOME/sdvigayki или ~/.local/share/sdvigayki (создаётся, если её нет).\n"
#endif

// Sizes, file names and exit codes are written out by hand in both languages, so a change to them
// in the code must be repeated here.
const char kHelp[] =
    "Usage: sdvigayki-make-custom [--force] PICTURE [FOLDER]\n"
    "\n"
    "Makes the picture set \"Пользователя\" of Сдвигайки from one picture of any\n"
    "format Qt reads (PNG, JPEG, BMP, GIF ...). The centred square of the picture is\n"
    "scaled to 200 × 200 and cut into sixteen 50 × 50 pieces, numbered row by row;\n"
    "the first fifteen are written as custom1.bmp ... custom15.bmp, and the whole\n"
    "picture, halved to 100 × 100, as customall.bmp (24-bit BMP). They go into\n"
    "FOLDER, or by default into your game folder, where the game is started:\n"
    SDV_HELP_GAME_FOLDER_EN
    "The set is written as a whole or not at all.\n"
    "\n"
    "  -f, --force  replace a set that is already there\n"
    "  -h, --help   show this text\n"
    "\n"
    "Exit codes: 0 written; 2 wrong options or arguments; 3 the picture cannot be\n"
    "read; 4 the picture is under 16 × 16; 5 a set is already there (nothing is\n"
    "written without --force); 6 the folder is missing or cannot be written; 7 the\n"
    "picture is cut short or damaged; 8 the picture is too large to decode.\n"
    "\n"
    "Использование: sdvigayki-make-custom [--force] РИСУНОК [ПАПКА]\n"
    "\n"
    "Делает набор рисунков «Пользователя» для Сдвигаек из одного рисунка любого\n"
    "формата, который читает Qt (PNG, JPEG, BMP, GIF ...). Квадрат из середины\n"
    "рисунка уменьшается до 200 × 200 и режется на шестнадцать частей 50 × 50,\n"
    "по строкам; первые пятнадцать записываются в custom1.bmp ... custom15.bmp, а\n"
    "весь рисунок, уменьшенный вдвое до 100 × 100, — в customall.bmp (BMP, 24 бита).\n"
    "Файлы пишутся в ПАПКУ, а без неё — в вашу папку игры, в которой игра\n"
    "запускается:\n"
    SDV_HELP_GAME_FOLDER_RU
    "Набор записывается целиком или не записывается вовсе.\n"
    "\n"
    "  -f, --force  заменить уже имеющийся набор\n"
    "  -h, --help   показать этот текст\n"
    "\n"
    "Коды выхода: 0 набор записан; 2 неверные ключи или аргументы; 3 рисунок не\n"
    "читается; 4 рисунок меньше 16 × 16; 5 набор уже есть (без --force ничего не\n"
    "записывается); 6 папки нет или в неё нельзя писать; 7 рисунок обрезан или\n"
    "повреждён; 8 рисунок слишком велик для чтения.\n";

int usage(QTextStream& err, const QString& english, const QString& russian)
{
    err << "sdvigayki-make-custom: " << english << "\n"
        << "sdvigayki-make-custom: " << russian << "\n"
        << "Try / Справка: sdvigayki-make-custom --help\n";
    err.flush();
    // Returned so that a caller can print and leave in one statement.
    return static_cast<int>(Exit::Usage);
}

// The game folder, made when it is missing.
QString makeGameFolder()
{
    const QString folder = gameFolder();
    std::error_code error;
    // Makes missing parents as well, and a folder that is already there is no error.
    std::filesystem::create_directories(toPath(folder), error);
    if (error) {
        const QString reason = QString::fromStdString(error.message());
        throw SetError(Exit::CannotWrite,
                       QStringLiteral("cannot make the game folder \"%1\": %2").arg(folder, reason),
                       QStringLiteral("не удаётся создать папку игры «%1»: %2").arg(folder, reason));
    }
    return folder;
}

}  // namespace

int makeCustom(const QStringList& arguments, QTextStream& out, QTextStream& err, FolderOps& ops)
{
    bool force = false;
    bool optionsEnd = false;
    QStringList positional;
    for (const QString& argument : arguments) {
        // A lone hyphen counts as a name, and so does everything after --, which lets a picture
        // called -x.png be given.
        if (optionsEnd || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            positional << argument;
        } else if (argument == QLatin1String("--")) {
            optionsEnd = true;
        } else if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
            // Ends the run at once, so later arguments are not looked at; an unknown option
            // standing before it is reported first.
            out << QString::fromUtf8(kHelp);
            out.flush();
            return static_cast<int>(Exit::Written);
        } else if (argument == QLatin1String("-f") || argument == QLatin1String("--force")) {
            force = true;
        } else {
            return usage(err, QStringLiteral("unknown option %1").arg(argument),
                         QStringLiteral("неизвестный ключ %1").arg(argument));
        }
    }
    if (positional.isEmpty())
        return usage(err, QStringLiteral("no picture given"), QStringLiteral("не указан рисунок"));
    if (positional.size() > 2)
        return usage(err, QStringLiteral("too many arguments"), QStringLiteral("слишком много аргументов"));
    // Asked before the picture is read, so that makeGameFolder() does not start from an empty
    // path.
    if (positional.size() == 1 && gameFolder().isEmpty()) {
        return usage(err, QStringLiteral("neither XDG_DATA_HOME nor HOME is set: give the FOLDER"),
                     QStringLiteral("не заданы ни XDG_DATA_HOME, ни HOME: укажите ПАПКУ"));
    }

    try {
        const QImage picture = readPicture(positional[0]);
        // The folder is made only after the picture has been read, so a bad picture leaves no new
        // folder behind.
        const QString folder = positional.size() > 1 ? positional[1] : makeGameFolder();
        const QString where = writeSet(picture, folder, force, ops);
        out << "Wrote custom1.bmp ... custom15.bmp and customall.bmp to " << where << "\n"
            << "Записаны custom1.bmp ... custom15.bmp и customall.bmp в " << where << "\n";
        out.flush();
        return static_cast<int>(Exit::Written);
    } catch (const SetError& e) {
        err << "sdvigayki-make-custom: " << e.english() << "\n"
            << "sdvigayki-make-custom: " << e.russian() << "\n";
        err.flush();
        return static_cast<int>(e.code());
    }
}

}  // namespace customset
