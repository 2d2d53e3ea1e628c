// The custom-set command: the files it writes, its refusals, and its all-or-nothing write.
#include "tools/custom_set.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdint>
#include <cstdlib>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

using customset::Exit;

// The colour of block k (1..16) of the test pictures' centred square; none is near red.
QRgb blockColour(int k)
{
    // Column (k - 1) % 4 sets red and row (k - 1) / 4 sets green, so k = 7 gives column 2, row 1
    // and the colour (140, 80, 128). Neighbouring blocks differ by 60 in one channel, well above
    // the largest tolerance used below, so a piece cut from the wrong block is noticed.
    return qRgb(20 + 60 * ((k - 1) % 4), 20 + 60 * ((k - 1) / 4), 128);
}

// Its blue is 0 where the blocks have 128, so a margin pixel that strays into a piece is at least
// 128 away from the expected colour.
constexpr QRgb kMargin = qRgb(255, 0, 0);

// A picture whose centred square is a 4 × 4 grid of blockColour, with red margins outside it.
QImage testPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(kMargin);
    const int side = std::min(width, height);
    // For 800 × 400 this gives side 400, left 200, top 0 and block 100. The block numbers stay
    // within 1..16 when side is a multiple of 4, which holds for each picture whose colours are
    // checked.
    const int left = (width - side) / 2, top = (height - side) / 2, block = side / 4;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            picture.setPixel(left + x, top + y, blockColour(1 + (y / block) * 4 + x / block));
    return picture;
}

// Qt writes no GIF, so this one is written by hand: codes of fixed width, with a clear code
// every sixteen pixels so that the decoder's table never grows into the next width.
QByteArray gifOf(const QImage& picture)
{
    // The palette grows in order of first appearance, and indexes holds one palette position per
    // pixel, row by row.
    std::vector<QRgb> palette;
    std::vector<int> indexes;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // Alpha is forced to opaque so that equal colours compare equal whatever the image's
            // format left in that byte.
            const QRgb colour = picture.pixel(x, y) | 0xff000000u;
            auto found = std::find(palette.begin(), palette.end(), colour);
            if (found == palette.end())
                found = palette.insert(palette.end(), colour);
            indexes.push_back(static_cast<int>(found - palette.begin()));
        }
    }
    // Five-bit indexes allow 32 colours; the test pictures need at most 17, the sixteen blocks and
    // the margin. The palette is then padded, because the header below promises a table of exactly
    // 32 entries and a decoder would take image data for the missing ones.
    EXPECT_LE(palette.size(), 32u);
    palette.resize(32, 0xff000000u);

    QByteArray out("GIF89a");
    // GIF stores its 16-bit fields low byte first.
    auto put16 = [&out](int v) { out.append(char(v & 0xff)).append(char((v >> 8) & 0xff)); };
    put16(picture.width());
    put16(picture.height());
    // The top bit says that a global colour table follows, and the low bits give its size as
    // 2^(4+1) = 32. The two zero bytes are the background index and the aspect ratio.
    out.append(char(0x80 | (4 << 4) | 4)).append('\0').append('\0');  // 32 colours
    for (QRgb c : palette)
        out.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
    // The image descriptor: position 0,0, the full size, and no local colour table. The code size
    // of 5 makes 32 the clear code and 33 the end code, and codes start 6 bits wide.
    out.append(char(0x2c));
    put16(0);
    put16(0);
    put16(picture.width());
    put16(picture.height());
    out.append('\0').append(char(5));  // minimum code size

    QByteArray data;
    std::uint32_t bits = 0;
    int count = 0;
    // Packs 6-bit codes from the low bit up and emits each full byte. The first code, 32, leaves
    // count at 6; an index of 0 after it brings count to 12, so byte 0x20 goes out and 4 bits
    // wait. At most 7 bits wait between calls, so bits never overflows.
    auto code = [&](int c) {
        bits |= std::uint32_t(c) << count;
        for (count += 6; count >= 8; count -= 8, bits >>= 8)
            data.append(char(bits & 0xff));
    };
    // After a clear code the decoder adds a table entry for each code but the first, starting at
    // 34. Sixteen pixels reach entry 48, short of the 64 entries at which it would begin to read
    // 7-bit codes.
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        if (i % 16 == 0)
            code(32);  // clear
        code(indexes[i]);
    }
    code(33);  // end of information
    // The last code may leave part of a byte, which is sent with zero bits on top.
    if (count > 0)
        data.append(char(bits & 0xff));
    // A block's length is a single byte, so the data is split into runs of at most 255 bytes;
    // mid() shortens the last one. The zero length after the loop ends the image data, and 0x3b
    // ends the file.
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        out.append(char(block.size())).append(block);
    }
    out.append('\0').append(char(0x3b));
    return out;
}

// A failed ASSERT here records the failure and leaves this helper, but the calling test goes on.
void writePicture(const QImage& picture, const QString& path, const char* format)
{
    if (QByteArray(format) == "gif") {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(gifOf(picture));
        return;
    }
    // 95 is the quality, high enough to keep the JPEG case within its tolerance.
    ASSERT_TRUE(picture.save(path, format, 95)) << path.toStdString();
}

int colourDistance(QRgb a, QRgb b)
{
    // The largest difference in any one channel, with alpha ignored: (200, 80, 128) against (198,
    // 85, 128) gives 5.
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// The folder's names and bytes, hidden files included.
QMap<QString, QByteArray> contentsOf(const QString& folder)
{
    // Two snapshots are equal when names and bytes all match, so a temporary file left behind
    // counts as a change. The map keeps its names sorted, which the comparison of file names
    // relies on.
    QMap<QString, QByteArray> contents;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        QFile file(dir.filePath(name));
        // A folder cannot be opened as a file, so it is recorded by a marker in place of bytes.
        contents[name] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<folder>");
    }
    return contents;
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

struct Outcome {
    int exitCode;
    QString out;
    QString err;
};

// Runs the command inside the test process and collects its two streams as text. The caller's ops
// does the writing and renaming, which lets a test make a chosen step fail.
Outcome makeCustom(const QStringList& arguments, customset::FolderOps& ops)
{
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    const int code = customset::makeCustom(arguments, outStream, errStream, ops);
    return {code, out, err};
}

Outcome makeCustom(const QStringList& arguments)
{
    // The plain operations, which really change the folder.
    customset::FolderOps ops;
    return makeCustom(arguments, ops);
}

// A BMP file's little-endian field at offset.
std::uint32_t field32(const QByteArray& bytes, int offset)
{
    // The four bytes from offset must exist, as nothing is checked here; expect24BitBmp makes sure
    // of the 54 header bytes first.
    return qFromLittleEndian<std::uint32_t>(bytes.constData() + offset);
}

std::uint16_t field16(const QByteArray& bytes, int offset)
{
    return qFromLittleEndian<std::uint16_t>(bytes.constData() + offset);
}

void expect24BitBmp(const QByteArray& bytes, int side)
{
    // BMP rows are padded to a multiple of 4 bytes: side 50 needs 150 and takes 152, so a piece is
    // 54 + 152 × 50 = 7654 bytes. Side 100 needs exactly 300, so the preview is 30054 bytes.
    const int rowBytes = (side * 3 + 3) / 4 * 4;
    // Fatal, because the fields below are read at fixed offsets within these 54 bytes: a 14-byte
    // file header and a 40-byte information header.
    ASSERT_GE(bytes.size(), 54);
    EXPECT_EQ(bytes.left(2), "BM");
    EXPECT_EQ(field32(bytes, 2), std::uint32_t(bytes.size()));
    EXPECT_EQ(bytes.size(), 54 + rowBytes * side);
    EXPECT_EQ(field32(bytes, 10), 54u);
    EXPECT_EQ(field32(bytes, 14), 40u);
    EXPECT_EQ(static_cast<std::int32_t>(field32(bytes, 18)), side);
    EXPECT_EQ(static_cast<std::int32_t>(field32(bytes, 22)), side);  // positive: bottom-up
    EXPECT_EQ(field16(bytes, 26), 1);
    EXPECT_EQ(field16(bytes, 28), 24);
    // Zero means uncompressed pixels.
    EXPECT_EQ(field32(bytes, 30), 0u);
}

struct PictureCase {
    const char* format;
    int width;
    int height;
    // The largest difference allowed in any channel, as colourDistance measures it.
    int tolerance;  // JPEG is lossy
};

constexpr PictureCase kPictures[] = {
    {"png", 800, 400, 2},    // wide
    {"gif", 60, 120, 2},     // tall
    {"png", 16, 16, 2},      // the smallest allowed
    {"jpg", 4000, 3000, 24}, // a large photo
    {"bmp", 200, 200, 0},    // already the right size
};

TEST(CustomSet, CutsTheCentredSquareOfEveryFormatAndShape)
{
    for (const PictureCase& c : kPictures) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.width << "×" << c.height);
        QTemporaryDir dir;
        const QString picturePath = dir.filePath(QStringLiteral("picture.") + c.format);
        writePicture(testPicture(c.width, c.height), picturePath, c.format);
        const QString folder = dir.filePath("set");
        ASSERT_TRUE(QDir().mkdir(folder));

        const Outcome run = makeCustom({picturePath, folder});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(QDir(folder).absolutePath())) << run.out.toStdString();

        const QMap<QString, QByteArray> files = contentsOf(folder);
        // The names must match exactly, so neither a missing nor an extra file passes. Both lists
        // are in text order, where custom10.bmp comes before custom2.bmp.
        EXPECT_EQ(QStringList(files.keys()), [] {
            QStringList names = customset::setFileNames();
            names.sort();
            return names;
        }());

        // The expected square comes from the command's own functions, so comparing with it proves
        // that the files hold those pixels unchanged. The checks against blockColour are what
        // prove that the cut itself is right.
        const QImage square = customset::squarePicture(customset::readPicture(picturePath));
        for (int k = 1; k <= 15; ++k) {
            SCOPED_TRACE(testing::Message() << "piece " << k);
            // A missing file yields empty bytes here, which the size check in expect24BitBmp
            // reports.
            const QByteArray bytes = files.value(QStringLiteral("custom%1.bmp").arg(k));
            expect24BitBmp(bytes, 50);
            // Images are compared in one common format, the one the test pictures use.
            const QImage piece = QImage::fromData(bytes, "BMP").convertToFormat(QImage::Format_RGB32);
            EXPECT_EQ(piece, customset::pieceOf(square, k));
            // Inside the piece, away from its edges, is block k's colour and no margin.
            for (const QPoint at : {QPoint(25, 25), QPoint(12, 25), QPoint(37, 25), QPoint(25, 12), QPoint(25, 37)})
                EXPECT_LE(colourDistance(piece.pixel(at), blockColour(k)), c.tolerance)
                    << "at " << at.x() << "," << at.y();
        }
        const QByteArray all = files.value("customall.bmp");
        expect24BitBmp(all, 100);
        const QImage preview = QImage::fromData(all, "BMP").convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(preview, customset::halve(square));
        // In the 100 × 100 preview a block is 25 pixels wide, so 87 = 3 × 25 + 12 is the middle of
        // the last one. Block 16 has no piece of its own, so the preview is where it can be
        // checked.
        EXPECT_LE(colourDistance(preview.pixel(87, 87), blockColour(16)), c.tolerance);
        EXPECT_LE(colourDistance(preview.pixel(12, 12), blockColour(1)), c.tolerance);
    }
}

TEST(CustomSet, PreviewIsTheMeanOfEachTwoByTwoBlock)
{
    // Each channel follows a different pattern, so swapped channels or a shifted block would
    // change the means.
    QImage square(200, 200, QImage::Format_RGB32);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            square.setPixel(x, y, qRgb((x * 7 + y) % 256, (x + y * 3) % 256, (x * y) % 256));
    const QImage half = customset::halve(square);
    ASSERT_EQ(half.size(), QSize(100, 100));
    // Three corners and an inner point; (99, 99) reads source pixels 198 and 199, the last in both
    // directions.
    for (const QPoint at : {QPoint(0, 0), QPoint(99, 0), QPoint(37, 61), QPoint(99, 99)}) {
        int sum[3] = {};
        for (int dy = 0; dy < 2; ++dy) {
            for (int dx = 0; dx < 2; ++dx) {
                const QRgb p = square.pixel(2 * at.x() + dx, 2 * at.y() + dy);
                sum[0] += qRed(p);
                sum[1] += qGreen(p);
                sum[2] += qBlue(p);
            }
        }
        // Adding 2 before dividing rounds to the nearest value, halves upwards: a sum of 6 gives
        // 2, a sum of 5 gives 1.
        EXPECT_EQ(half.pixel(at), qRgb((sum[0] + 2) / 4, (sum[1] + 2) / 4, (sum[2] + 2) / 4));
    }
}

TEST(CustomSet, TransparentPartsBecomeWhite)
{
    QImage picture(40, 40, QImage::Format_ARGB32);
    // Qt::transparent is black with zero alpha, so simply dropping the alpha would give black and
    // fail the check.
    picture.fill(Qt::transparent);
    const QImage square = customset::squarePicture(picture);
    EXPECT_EQ(square.pixel(100, 100), qRgb(255, 255, 255));
}

// A folder holding a picture to cut, and the folder the set goes to.
class CustomSetFolder : public testing::Test {
protected:
    void SetUp() override
    {
        picture = dir.filePath("photo.png");
        ASSERT_TRUE(testPicture(300, 200).save(picture));
        // The set's folder is apart from the picture, so a snapshot of it shows nothing but what
        // the command did there.
        folder = dir.filePath("game");
        ASSERT_TRUE(QDir().mkdir(folder));
    }

    // A complete set already there, with bytes the command never writes.
    void putOldSet()
    {
        // These bytes do not start with "BM", so an old file cannot pass for a newly written one.
        for (const QString& name : customset::setFileNames())
            writeBytes(QDir(folder).filePath(name), "old " + name.toUtf8());
    }

    // Each test gets its own temporary folder, deleted with everything in it when the test ends.
    QTemporaryDir dir;
    QString picture;
    QString folder;
};

TEST_F(CustomSetFolder, RefusesAndFailsWithoutTouchingTheFolder)
{
    writeBytes(dir.filePath("notes.txt"), "not a picture");
    // One pixel under kMinimumSide; the height of 40 must not make up for the narrow width.
    ASSERT_TRUE(testPicture(15, 40).save(dir.filePath("narrow.png")));
    writeBytes(dir.filePath("file"), "");

    struct Case {
        const char* what;
        QStringList arguments;
        // Null leaves the folder empty before the run.
        const char* oldFile;    // put into the folder first
        bool oldFileIsFolder;
        Exit exit;
        const char* message;    // a part of the error
    };
    const QString notes = dir.filePath("notes.txt");
    // The texts are looked for as parts of the message, so they fix the offending name or size and
    // not the whole wording. The last case shows that --force replaces files but not a folder that
    // bears a set's name.
    const Case cases[] = {
        {"no arguments", {}, nullptr, false, Exit::Usage, "no picture given"},
        {"unknown option", {"--frce", picture, folder}, nullptr, false, Exit::Usage, "unknown option --frce"},
        {"three arguments", {picture, folder, folder}, nullptr, false, Exit::Usage, "too many arguments"},
        {"missing picture", {dir.filePath("none.png"), folder}, nullptr, false, Exit::Unreadable, "none.png"},
        {"not a picture", {notes, folder}, nullptr, false, Exit::Unreadable, "notes.txt"},
        {"too narrow", {dir.filePath("narrow.png"), folder}, nullptr, false, Exit::TooSmall, "15 × 40"},
        {"missing folder", {picture, dir.filePath("nowhere")}, nullptr, false, Exit::CannotWrite, "does not exist"},
        {"folder is a file", {picture, dir.filePath("file")}, nullptr, false, Exit::CannotWrite, "is not a folder"},
        {"preview there", {picture, folder}, "customall.bmp", false, Exit::SetExists, "customall.bmp is already in"},
        {"one piece there", {picture, folder}, "custom15.bmp", false, Exit::SetExists, "custom15.bmp is already in"},
        {"a folder in its place", {"--force", picture, folder}, "custom9.bmp", true, Exit::CannotWrite, "is a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh folder, so an old file from one case cannot cause the
        // refusal in the next.
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkdir(folder));
        if (c.oldFile && c.oldFileIsFolder)
            ASSERT_TRUE(QDir(folder).mkdir(c.oldFile));
        else if (c.oldFile)
            writeBytes(QDir(folder).filePath(c.oldFile), "the player's own");
        // Taken after the old file is put in place, so the final comparison also proves that the
        // player's own file kept its bytes.
        const auto before = contentsOf(folder);

        const Outcome run = makeCustom(c.arguments);
        EXPECT_EQ(run.exitCode, static_cast<int>(c.exit));
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message))) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_EQ(contentsOf(folder), before);
    }
}

TEST_F(CustomSetFolder, ForceReplacesTheWholeSet)
{
    putOldSet();
    const Outcome run = makeCustom({"--force", picture, folder});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const auto files = contentsOf(folder);
    // Exactly the sixteen names of the set: neither the old files set aside nor temporary ones may
    // remain.
    ASSERT_EQ(files.size(), 16);
    for (const QString& name : customset::setFileNames())
        EXPECT_TRUE(files.value(name).startsWith("BM")) << name.toStdString();
}

TEST_F(CustomSetFolder, WritesIntoTheCurrentFolderByDefault)
{
    // The current folder belongs to the whole process, so it is put back before the checks and
    // before the temporary folder is deleted.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder));
    const Outcome run = makeCustom({picture});
    QDir::setCurrent(before);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(contentsOf(folder).size(), 16);
}

#ifndef _WIN32
TEST_F(CustomSetFolder, FailsOnAFolderItMayNotWrite)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into any folder";
    // The folder can still be entered and listed, but nothing can be created in it.
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const Outcome run = makeCustom({picture, folder});
    // Write permission returns before the checks, so that the temporary folder can be cleared even
    // if the command left something inside.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(run.exitCode, static_cast<int>(Exit::CannotWrite));
    EXPECT_TRUE(contentsOf(folder).isEmpty());
}
#endif

// Fails the n-th writing of a temporary file or the n-th rename, as a full disk or a
// vanished folder would.
class FailingOps : public customset::FolderOps {
public:
    // Both numbers count from 1; 0 never matches, because the counters are raised before they are
    // compared, and so turns that failure off.
    FailingOps(int failWrite, int failMove) : m_failWrite(failWrite), m_failMove(failMove) {}
    QString writeTemporary(const QString& finalPath, const QByteArray& bytes) override
    {
        // Throws before the real operation, so the n-th file is not created. Later calls work
        // again, which lets the command undo what it has done.
        if (++m_writes == m_failWrite)
            throw customset::SetError(Exit::CannotWrite, "No space left on device", "Нет места");
        return FolderOps::writeTemporary(finalPath, bytes);
    }
    void move(const QString& from, const QString& to) override
    {
        // Renames made while undoing are counted too, but by then the counter is past m_failMove,
        // so they go through.
        if (++m_moves == m_failMove)
            throw customset::SetError(Exit::CannotWrite, "No such file or directory", "Нет файла");
        FolderOps::move(from, to);
    }

private:
    int m_failWrite;
    int m_failMove;
    int m_writes = 0;
    int m_moves = 0;
};

TEST_F(CustomSetFolder, AFailurePartWayLeavesWhatWasThere)
{
    struct Case {
        const char* what;
        bool oldSet;
        int failWrite;
        int failMove;
    };
    // With an old set each file moves twice: the old one aside, then the new one in.
    const Case cases[] = {
        {"9th piece not written", false, 9, 0},
        {"preview not written", false, 16, 0},
        {"9th piece not renamed", false, 0, 9},
        {"9th piece not written over an old set", true, 9, 0},
        {"1st old piece not moved aside", true, 0, 1},
        {"9th old piece not moved aside", true, 0, 17},
        {"9th new piece not moved in", true, 0, 18},
        {"new preview not moved in", true, 0, 32},
        {"room for the 9th old piece not made", true, 16 + 9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkdir(folder));
        if (c.oldSet)
            putOldSet();
        const auto before = contentsOf(folder);

        FailingOps ops(c.failWrite, c.failMove);
        // With an old set in place the command would refuse without --force, before reaching the
        // step that is to fail.
        const Outcome run = makeCustom({"--force", picture, folder}, ops);
        EXPECT_EQ(run.exitCode, static_cast<int>(Exit::CannotWrite));
        // Names and bytes must be as before, hidden files included, so the old set is back and no
        // temporary file is left.
        EXPECT_EQ(contentsOf(folder), before);
    }
}

TEST(CustomSetCommand, HelpIsInEnglishAndRussian)
{
    // Help needs no picture and counts as success, unlike an empty command line, which is a usage
    // error.
    const Outcome run = makeCustom({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* part : {"Usage: sdvigayki-make-custom", "Exit codes:", "Использование:", "Коды выхода:", "--force"})
        EXPECT_TRUE(run.out.contains(QString::fromUtf8(part))) << part;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);  // finds the image-format plugins
    // Takes GoogleTest's own options out of argc and argv, so it must come before the tests are
    // run.
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
