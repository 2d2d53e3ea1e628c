// The custom-set command: the files it writes, its refusals, and its all-or-nothing write.
#include "setmaker/custom_set.h"
#include "setmaker/square_image.h"
#include "setmaker/test_pattern.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstddef>
#include <filesystem>
#include <new>
#include <stdexcept>
// libjpeg's header needs FILE and size_t declared first.
#include <jpeglib.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QMap>
#include <QTemporaryDir>
#include <QtEndian>
#include <sstream>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#ifndef _WIN32
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using customset::Crop;
using customset::centredSquare;
using customset::Exit;

// The colour of block k (1..16) of the test pictures' centred square; none is near red.
QRgb blockColour(int k)
{
    return qRgb(20 + 60 * ((k - 1) % 4), 20 + 60 * ((k - 1) / 4), 128);
}

constexpr QRgb kMargin = qRgb(255, 0, 0);

// A picture whose centred square is a 4 × 4 grid of blockColour, with red margins outside it.
QImage testPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(kMargin);
    const int side = std::min(width, height);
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
    std::vector<QRgb> palette;
    std::vector<int> indexes;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb colour = picture.pixel(x, y) | 0xff000000u;
            auto found = std::find(palette.begin(), palette.end(), colour);
            if (found == palette.end())
                found = palette.insert(palette.end(), colour);
            indexes.push_back(static_cast<int>(found - palette.begin()));
        }
    }
    EXPECT_LE(palette.size(), 32u);
    palette.resize(32, 0xff000000u);

    QByteArray out("GIF89a");
    auto put16 = [&out](int v) { out.append(char(v & 0xff)).append(char((v >> 8) & 0xff)); };
    put16(picture.width());
    put16(picture.height());
    out.append(char(0x80 | (4 << 4) | 4)).append('\0').append('\0');  // 32 colours
    for (QRgb c : palette)
        out.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
    out.append(char(0x2c));
    put16(0);
    put16(0);
    put16(picture.width());
    put16(picture.height());
    out.append('\0').append(char(5));  // minimum code size

    QByteArray data;
    std::uint32_t bits = 0;
    int count = 0;
    auto code = [&](int c) {
        bits |= std::uint32_t(c) << count;
        for (count += 6; count >= 8; count -= 8, bits >>= 8)
            data.append(char(bits & 0xff));
    };
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        if (i % 16 == 0)
            code(32);  // clear
        code(indexes[i]);
    }
    code(33);  // end of information
    if (count > 0)
        data.append(char(bits & 0xff));
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        out.append(char(block.size())).append(block);
    }
    out.append('\0').append(char(0x3b));
    return out;
}

// Qt writes no interlaced PNG, so libpng writes this one.
void writeInterlacedPng(const QImage& picture, const QString& path)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    ASSERT_TRUE(file);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(rgb.width()), static_cast<png_uint_32>(rgb.height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    for (int y = 0; y < rgb.height(); ++y)
        rows.push_back(const_cast<png_bytep>(rgb.constScanLine(y)));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

void writePicture(const QImage& picture, const QString& path, const char* format)
{
    if (QByteArray(format) == "png-adam7") {
        writeInterlacedPng(picture, path);
        return;
    }
    if (QByteArray(format) == "gif") {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(gifOf(picture));
        return;
    }
    ASSERT_TRUE(picture.save(path, format, 95)) << path.toStdString();
}

int colourDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// The folder's names and bytes, hidden files included.
QMap<QString, QByteArray> contentsOf(const QString& folder)
{
    QMap<QString, QByteArray> contents;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        QFile file(dir.filePath(name));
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

Outcome makeCustom(const QStringList& arguments, customset::FolderOps& ops)
{
    std::vector<std::string> utf8;
    for (const QString& argument : arguments)
        utf8.push_back(QFile::encodeName(argument).toStdString());
    std::ostringstream out, err;
    const int code = customset::makeCustom(utf8, out, err, ops);
    return {code, QString::fromStdString(out.str()), QString::fromStdString(err.str())};
}

// The set's file names, as the command lists them.
QStringList setFileNames()
{
    QStringList names;
    for (const std::string& name : customset::setFileNames())
        names << QString::fromStdString(name);
    return names;
}

Outcome makeCustom(const QStringList& arguments)
{
    customset::FolderOps ops;
    return makeCustom(arguments, ops);
}

// A BMP file's little-endian field at offset.
std::uint32_t field32(const QByteArray& bytes, int offset)
{
    return qFromLittleEndian<std::uint32_t>(bytes.constData() + offset);
}

std::uint16_t field16(const QByteArray& bytes, int offset)
{
    return qFromLittleEndian<std::uint16_t>(bytes.constData() + offset);
}

void expect24BitBmp(const QByteArray& bytes, int side)
{
    const int rowBytes = (side * 3 + 3) / 4 * 4;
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
    EXPECT_EQ(field32(bytes, 30), 0u);
}

// The JPEG's bytes with an EXIF orientation, which Qt's writer does not write: 6 turns
// the stored picture a quarter clockwise for display.
QByteArray withOrientation(const QByteArray& jpeg, int orientation)
{
    QByteArray exif("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 24);
    exif.append(char(orientation)).append(QByteArray(3, '\0'));   // the value, padded
    exif.append(QByteArray(4, '\0'));                              // no next directory
    QByteArray segment("\xff\xe1");
    segment.append(char((exif.size() + 2) >> 8)).append(char((exif.size() + 2) & 0xff)).append(exif);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

struct PictureCase {
    const char* format;
    int width;
    int height;
    int tolerance;  // JPEG is lossy
    bool turned;    // stored a quarter anticlockwise, with an EXIF orientation that turns it back
};

constexpr PictureCase kPictures[] = {
    {"png", 800, 400, 2, false},     // wide
    {"gif", 60, 120, 2, false},      // tall
    {"png", 16, 16, 2, false},       // the smallest allowed
    {"jpg", 4000, 3000, 24, false},  // a large photo, decoded at reduced scale
    {"jpg", 3000, 4000, 24, true},   // a portrait photo as a camera stores it
    {"jpg", 1543, 1157, 24, false},  // its square starts inside a block of the decoder
    {"png-adam7", 803, 1201, 2, false},  // interlaced, read pass by pass
    {"bmp", 200, 200, 0, false},     // already the right size
};

TEST(CustomSet, CutsTheCentredSquareOfEveryFormatAndShape)
{
    for (const PictureCase& c : kPictures) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.width << "×" << c.height);
        QTemporaryDir dir;
        const QString picturePath = dir.filePath(QStringLiteral("picture.") + c.format);
        if (c.turned) {
            QBuffer stored;
            ASSERT_TRUE(testPicture(c.width, c.height).transformed(QTransform().rotate(-90)).save(&stored, "jpg", 95));
            writeBytes(picturePath, withOrientation(stored.data(), 6));
        } else {
            writePicture(testPicture(c.width, c.height), picturePath, c.format);
        }
        const QString folder = dir.filePath("set");
        ASSERT_TRUE(QDir().mkdir(folder));

        const Outcome run = makeCustom({picturePath, folder});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(QDir(folder).absolutePath())) << run.out.toStdString();

        const QMap<QString, QByteArray> files = contentsOf(folder);
        EXPECT_EQ(QStringList(files.keys()), [] {
            QStringList names = setFileNames();
            names.sort();
            return names;
        }());

        const QImage square = customset::squareOf(picturePath);
        for (int k = 1; k <= 15; ++k) {
            SCOPED_TRACE(testing::Message() << "piece " << k);
            const QByteArray bytes = files.value(QStringLiteral("custom%1.bmp").arg(k));
            expect24BitBmp(bytes, 50);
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
        EXPECT_EQ(preview, customset::previewOf(square));
        EXPECT_LE(colourDistance(preview.pixel(87, 87), blockColour(16)), c.tolerance);
        EXPECT_LE(colourDistance(preview.pixel(12, 12), blockColour(1)), c.tolerance);
    }
}

TEST(CustomSet, PreviewIsTheMeanOfEachTwoByTwoBlock)
{
    QImage square(200, 200, QImage::Format_RGB32);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            square.setPixel(x, y, qRgb((x * 7 + y) % 256, (x + y * 3) % 256, (x * y) % 256));
    const QImage half = customset::previewOf(square);
    ASSERT_EQ(half.size(), QSize(100, 100));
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
        EXPECT_EQ(half.pixel(at), qRgb((sum[0] + 2) / 4, (sum[1] + 2) / 4, (sum[2] + 2) / 4));
    }
}

TEST(CustomSet, TransparentPartsBecomeWhite)
{
    // Scaled down and enlarged: a clear pixel is white, a half-clear black one grey.
    for (const int side : {40, 400}) {
        SCOPED_TRACE(side);
        customset::SquareBuilder builder(side);
        std::vector<std::uint8_t> row(4 * std::size_t(side));
        for (int x = 0; x < side; ++x)
            row[4 * x + 3] = x < side / 2 ? 0 : 128;
        for (int y = 0; y < side; ++y)
            builder.addRow(y, row.data(), customset::Layout::Rgba, 0, side);
        const QImage square = customset::imageOf(builder.finish());
        EXPECT_EQ(square.pixel(20, 100), qRgb(255, 255, 255));
        EXPECT_EQ(square.pixel(180, 100), qRgb(127, 127, 127));
    }
}

// Each output pixel is the mean of the area it covers, however the rows come: whole, or
// every other pixel at a time as an interlaced picture's passes bring them.
TEST(CustomSet, ScalesDownToTheMeanOfEachArea)
{
    constexpr int side = 400;
    auto value = [](int x, int y) { return static_cast<std::uint8_t>((x * 7 + y * 13 + x * y) % 256); };
    customset::SquareBuilder whole(side), halves(side);
    std::vector<std::uint8_t> row(3 * side), even(3 * side / 2), odd(3 * side / 2);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            row[3 * x] = value(x, y);
            row[3 * x + 1] = 255 - value(x, y);
            row[3 * x + 2] = 7;
            std::copy_n(&row[3 * x], 3, &(x % 2 ? odd : even)[3 * (x / 2)]);
        }
        whole.addRow(y, row.data(), customset::Layout::Rgb, 0, side);
        halves.addPixels(y, odd.data(), customset::Layout::Rgb, 1, 2, side / 2);
        halves.addPixels(y, even.data(), customset::Layout::Rgb, 0, 2, side / 2);
    }
    const customset::Square square = whole.finish();
    EXPECT_EQ(square.rgb, halves.finish().rgb);
    for (const QPoint at : {QPoint(0, 0), QPoint(199, 0), QPoint(77, 131), QPoint(199, 199)}) {
        int sum = 0;
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
                sum += value(2 * at.x() + dx, 2 * at.y() + dy);
        EXPECT_EQ(square.pixel(at.x(), at.y())[0], (sum + 2) / 4) << at.x() << "," << at.y();
        EXPECT_EQ(square.pixel(at.x(), at.y())[2], 7);
    }
}

// A folder holding a picture to cut, and the folder the set goes to.
class CustomSetFolder : public testing::Test {
protected:
    void SetUp() override
    {
        picture = dir.filePath("photo.png");
        ASSERT_TRUE(testPicture(300, 200).save(picture));
        folder = dir.filePath("game");
        ASSERT_TRUE(QDir().mkdir(folder));
    }

    // A complete set already there, with bytes the command never writes.
    void putOldSet()
    {
        for (const QString& name : setFileNames())
            writeBytes(QDir(folder).filePath(name), "old " + name.toUtf8());
    }

    QTemporaryDir dir;
    QString picture;
    QString folder;
};

// A PNG's bytes with the size in its header changed, and the header's CRC made to match.
QByteArray pngClaiming(QByteArray png, std::uint32_t width, std::uint32_t height)
{
    qToBigEndian(width, png.data() + 16);
    qToBigEndian(height, png.data() + 20);
    std::uint32_t crc = 0xffffffffu;
    for (int i = 12; i < 29; ++i) {   // the chunk's type and data
        crc ^= static_cast<unsigned char>(png[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? (crc >> 1) ^ 0xedb88320u : crc >> 1;
    }
    qToBigEndian(~crc, png.data() + 29);
    return png;
}

// A progressive JPEG's bytes with the size in its frame header changed.
QByteArray progressiveJpegClaiming(const QImage& picture, std::uint16_t width, std::uint16_t height)
{
    QBuffer buffer;
    QImageWriter writer(&buffer, "jpg");
    writer.setProgressiveScanWrite(true);
    EXPECT_TRUE(writer.write(picture));
    QByteArray jpeg = buffer.data();
    const qsizetype frame = jpeg.indexOf("\xff\xc2");
    EXPECT_GT(frame, 0);
    qToBigEndian(height, jpeg.data() + frame + 5);
    qToBigEndian(width, jpeg.data() + frame + 7);
    return jpeg;
}

QByteArray bytesOf(const QImage& picture, const char* format)
{
    QBuffer buffer;
    EXPECT_TRUE(picture.save(&buffer, format, 90));
    return buffer.data();
}

TEST_F(CustomSetFolder, RefusesAndFailsWithoutTouchingTheFolder)
{
    writeBytes(dir.filePath("notes.txt"), "not a picture");
    ASSERT_TRUE(testPicture(15, 40).save(dir.filePath("narrow.png")));
    writeBytes(dir.filePath("file"), "");
    ASSERT_TRUE(QDir(dir.path()).mkdir("photos"));
    const QByteArray jpeg = bytesOf(testPicture(300, 200), "jpg");
    const QByteArray png = bytesOf(testPicture(300, 200), "png");
    writeBytes(dir.filePath("cut.jpg"), jpeg.left(jpeg.size() * 6 / 10));
    writeBytes(dir.filePath("no-end.jpg"), jpeg.left(jpeg.size() - 2));
    writeBytes(dir.filePath("cut.png"), png.left(png.size() * 6 / 10));
    writeBytes(dir.filePath("no-end.png"), png.left(png.size() - 12));
    // A PNG is read a row at a time, so only its data can fail it; a progressive JPEG is
    // held whole, and its header alone tells the memory that takes.
    writeBytes(dir.filePath("huge.png"), pngClaiming(png, 20000, 15000));
    writeBytes(dir.filePath("huge.jpg"), progressiveJpegClaiming(testPicture(300, 200), 30000, 20000));
    writeBytes(dir.filePath("bad.png"), pngClaiming(png, 300, 201));

    struct Case {
        const char* what;
        QStringList arguments;
        const char* oldFile;    // put into the folder first
        bool oldFileIsFolder;
        Exit exit;
        const char* message;    // a part of the error
    };
    const QString notes = dir.filePath("notes.txt");
    const Case cases[] = {
        {"no arguments", {}, nullptr, false, Exit::Usage, "no picture given"},
        {"unknown option", {"--frce", picture, folder}, nullptr, false, Exit::Usage, "unknown option --frce"},
        {"three arguments", {picture, folder, folder}, nullptr, false, Exit::Usage, "too many arguments"},
        {"missing picture", {dir.filePath("none.png"), folder}, nullptr, false, Exit::Unreadable, "none.png\": No such file"},
        {"a folder", {dir.filePath("photos"), folder}, nullptr, false, Exit::Unreadable, "photos\" is a folder, not a picture"},
        {"not a picture", {notes, folder}, nullptr, false, Exit::Unreadable, "notes.txt\" is not a picture"},
        {"cut-short JPEG", {dir.filePath("cut.jpg"), folder}, nullptr, false, Exit::Incomplete, "cut.jpg\" is cut short"},
        {"JPEG without its end", {dir.filePath("no-end.jpg"), folder}, nullptr, false, Exit::Incomplete, "is cut short"},
        {"cut-short PNG", {dir.filePath("cut.png"), folder}, nullptr, false, Exit::Incomplete, "cut.png\" is cut short"},
        {"PNG without its end", {dir.filePath("no-end.png"), folder}, nullptr, false, Exit::Incomplete, "is cut short"},
        {"PNG whose data does not decode", {dir.filePath("bad.png"), folder}, nullptr, false, Exit::Incomplete, "bad.png\" is damaged"},
        {"PNG larger than its data", {dir.filePath("huge.png"), folder}, nullptr, false, Exit::Incomplete, "huge.png\" is damaged"},
        {"too large to decode", {dir.filePath("huge.jpg"), folder}, nullptr, false, Exit::TooLarge, "is 30000 × 20000 pixels, too large to decode"},
        {"too narrow", {dir.filePath("narrow.png"), folder}, nullptr, false, Exit::TooSmall, "15 × 40"},
        {"missing folder and parent", {picture, dir.filePath("no/where")}, nullptr, false, Exit::CannotWrite, "does not exist"},
        {"folder is a file", {picture, dir.filePath("file")}, nullptr, false, Exit::CannotWrite, "is not a folder"},
        {"preview there", {picture, folder}, "customall.bmp", false, Exit::SetExists, "customall.bmp is already in"},
        {"one piece there", {picture, folder}, "custom15.bmp", false, Exit::SetExists, "custom15.bmp is already in"},
        // Refused before the picture is decoded, which would fail.
        {"set there, data damaged", {dir.filePath("bad.png"), folder}, "custom1.bmp", false, Exit::SetExists, "custom1.bmp is already in"},
        {"a folder in its place", {"--force", picture, folder}, "custom9.bmp", true, Exit::CannotWrite, "is a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkdir(folder));
        if (c.oldFile && c.oldFileIsFolder)
            ASSERT_TRUE(QDir(folder).mkdir(c.oldFile));
        else if (c.oldFile)
            writeBytes(QDir(folder).filePath(c.oldFile), "the player's own");
        const auto before = contentsOf(folder);

        const Outcome run = makeCustom(c.arguments);
        EXPECT_EQ(run.exitCode, static_cast<int>(c.exit));
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message))) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_EQ(contentsOf(folder), before);
    }
}

// The folder for every player, say, at its first set; only the last level is made.
TEST_F(CustomSetFolder, MakesAMissingFolderWhoseParentIsThere)
{
    for (const QString& name : {dir.filePath("every-player"), dir.filePath("with-slash") + "/"}) {
        SCOPED_TRACE(name.toStdString());
        const Outcome run = makeCustom({picture, name});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(contentsOf(name).size(), 16);
    }
}

TEST_F(CustomSetFolder, ForceReplacesTheWholeSet)
{
    putOldSet();
    const Outcome run = makeCustom({"--force", picture, folder});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const auto files = contentsOf(folder);
    ASSERT_EQ(files.size(), 16);
    for (const QString& name : setFileNames())
        EXPECT_TRUE(files.value(name).startsWith("BM")) << name.toStdString();
}

TEST_F(CustomSetFolder, TakesAJpegWithDataAfterItsEnd)
{
    const QByteArray jpeg = bytesOf(testPicture(300, 200), "jpg");
    writeBytes(dir.filePath("motion.jpg"), jpeg + QByteArray("\0\0\0\x18" "ftypmp42", 12) + QByteArray(4000, 'v'));
    const Outcome run = makeCustom({dir.filePath("motion.jpg"), folder});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
}

#ifndef _WIN32
// The folder the launcher starts the game in, made when missing.
TEST_F(CustomSetFolder, WritesIntoTheGameFolderByDefault)
{
    const QByteArray savedHome = qgetenv("HOME"), savedDataHome = qgetenv("XDG_DATA_HOME");
    const bool hadDataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    struct Case {
        const char* what;
        QString dataHome;   // null: unset
        QString home;
        QString expected;   // empty: refused
    };
    const QString base = dir.filePath("home");
    const Case cases[] = {
        {"XDG_DATA_HOME", base + "/data", base, base + "/data/sdvigayki"},
        {"HOME", {}, base, base + "/.local/share/sdvigayki"},
        {"a relative XDG_DATA_HOME", "data", base, base + "/.local/share/sdvigayki"},
        {"neither", {}, {}, {}},
    };
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(base).removeRecursively();
        if (c.dataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", c.dataHome.toLocal8Bit());
        if (c.home.isNull())
            qunsetenv("HOME");
        else
            qputenv("HOME", c.home.toLocal8Bit());

        const Outcome run = makeCustom({picture});
        if (c.expected.isEmpty()) {
            EXPECT_EQ(run.exitCode, static_cast<int>(Exit::Usage));
            EXPECT_TRUE(run.err.contains("give the FOLDER")) << run.err.toStdString();
        } else {
            EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
            EXPECT_EQ(contentsOf(c.expected).size(), 16);
            EXPECT_TRUE(run.out.contains(c.expected)) << run.out.toStdString();
        }
        EXPECT_TRUE(contentsOf(folder).isEmpty()) << "the current folder";
    }
    QDir::setCurrent(before);
    qputenv("HOME", savedHome);
    if (hadDataHome)
        qputenv("XDG_DATA_HOME", savedDataHome);
    else
        qunsetenv("XDG_DATA_HOME");
}
#endif

#ifndef _WIN32
// The command runs in a child process, as nobody when the test runs as root, who reads
// and writes anything.
TEST_F(CustomSetFolder, NamesTheRealCauseOfWhatItCannotReadOrWrite)
{
    const QString readable = dir.filePath("readable.png");
    ASSERT_TRUE(testPicture(300, 200).save(readable));
    ASSERT_TRUE(QFile::setPermissions(picture, QFileDevice::WriteOwner));
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                  QFileDevice::ExeOther));
    EXPECT_EXIT(
        {
            if (geteuid() == 0) {
                chmod(QFile::encodeName(dir.path()).constData(), 0755);
                if (setgid(65534) != 0 || setuid(65534) != 0)
                    std::exit(2);
            }
            const Outcome reading = makeCustom({picture, dir.filePath("out")});
            const Outcome writing = makeCustom({readable, folder});
            std::fputs((reading.err + writing.err).toUtf8().constData(), stderr);
            std::exit(reading.exitCode == int(Exit::Unreadable) && writing.exitCode == int(Exit::CannotWrite) ? 0 : 1);
        },
        testing::ExitedWithCode(0),
        "read the picture \".*/photo.png\": Permission denied.*into the folder \".*/game\": Permission denied");
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(contentsOf(folder).isEmpty());
}

// A disk that fills up cuts a write short first; the cause comes with the next write. A
// limit on a file's size does the same, and takes no disk of its own.
TEST_F(CustomSetFolder, SaysWhyAWriteFails)
{
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit;
            limit.rlim_cur = limit.rlim_max = 10000;  // the pieces fit, the preview does not
            setrlimit(RLIMIT_FSIZE, &limit);
            const Outcome run = makeCustom({picture, folder});
            std::fputs(run.err.toUtf8().constData(), stderr);
            std::exit(run.exitCode);
        },
        testing::ExitedWithCode(static_cast<int>(Exit::CannotWrite)), "into the folder \".*/game\": File too large");
    EXPECT_TRUE(contentsOf(folder).isEmpty());
}

// The test picture at width × height as a file of the format; the PNG compressed little,
// to be written fast.
void writeLargePicture(const QString& path, int width, int height, const char* format)
{
    const Crop crop = centredSquare(width, height);
    const int block = crop.side / 4;
    QImage large(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        uchar* row = large.scanLine(y);
        const bool insideRows = y >= crop.top && y < crop.top + crop.side;
        for (int x = 0; x < width; ++x) {
            const bool inside = insideRows && x >= crop.left && x < crop.left + crop.side;
            const QRgb colour = inside ? blockColour(1 + std::min(3, (y - crop.top) / block) * 4 +
                                                     std::min(3, (x - crop.left) / block))
                                       : kMargin;
            row[3 * x] = static_cast<uchar>(qRed(colour));
            row[3 * x + 1] = static_cast<uchar>(qGreen(colour));
            row[3 * x + 2] = static_cast<uchar>(qBlue(colour));
        }
    }
    std::exit(large.save(path, format, 90) ? 0 : 1);
}

// The real command on photos of 100 megapixels, measured from outside: a JPEG decoded at
// an eighth of its size, its square alone, and a PNG a row at a time, each need little
// more than a small picture would, whatever the size. The test process itself must be
// small, as ctest runs each test alone: a child started by posix_spawn counts its
// parent's memory into its peak, and the peak survives exec.
TEST_F(CustomSetFolder, MakesASetFromAHundredMegapixelPhotoInLittleMemory)
{
    struct Case {
        const char* format;
        int width;
        int height;
    };
    const Case cases[] = {
        {"jpg", 11547, 8660},  // its square starts at column 1443, inside a block of the decoder
        {"png", 11547, 8660},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkdir(folder));
        // The photo is drawn by a process of its own.
        const QString photo = dir.filePath(QStringLiteral("large.") + c.format);
        EXPECT_EXIT(writeLargePicture(photo, c.width, c.height, c.format), testing::ExitedWithCode(0), "");

        const QByteArray program = SDV_MAKE_CUSTOM, photoPath = photo.toLocal8Bit(), folderPath = folder.toLocal8Bit();
        char* const argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(photoPath.constData()),
                              const_cast<char*>(folderPath.constData()), nullptr};
        pid_t child = 0;
        ASSERT_EQ(posix_spawn(&child, program.constData(), nullptr, nullptr, argv, environ), 0);
        int status = 0;
        rusage usage{};
        ASSERT_EQ(wait4(child, &status, 0, &usage), child);
        QFile::remove(photo);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        const long peakMiB = usage.ru_maxrss / 1024;  // KiB on Linux
        RecordProperty(std::string("peak_rss_mib_") + c.format, static_cast<int>(peakMiB));
        std::printf("peak RSS of sdvigayki-make-custom on a %s of %d × %d: %ld MiB\n", c.format, c.width, c.height, peakMiB);

        const QMap<QString, QByteArray> files = contentsOf(folder);
        ASSERT_EQ(files.size(), 16);
        for (int k = 1; k <= 15; ++k) {
            const QImage piece = QImage::fromData(files.value(QStringLiteral("custom%1.bmp").arg(k)), "BMP");
            for (const QPoint at : {QPoint(25, 25), QPoint(3, 3), QPoint(46, 46)})
                EXPECT_LE(colourDistance(piece.pixel(at), blockColour(k)), 24) << "piece " << k << " at " << at.x() << "," << at.y();
        }
        // Decoded whole, the photo alone would take 400 MiB. AddressSanitizer adds its own.
#if defined(__SANITIZE_ADDRESS__)
        EXPECT_LT(peakMiB, 128);
#else
        EXPECT_LT(peakMiB, 64);
#endif
    }
}

// --- Hostile and damaged pictures, made here byte by byte or by libjpeg ---------------

// A PNG chunk: its length, type, data and CRC.
QByteArray pngChunk(const char* type, const QByteArray& data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian(static_cast<std::uint32_t>(data.size()), chunk.data());
    chunk.append(type, 4).append(data);
    const auto* bytes = reinterpret_cast<const Bytef*>(chunk.constData() + 4);
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, bytes, static_cast<uInt>(data.size() + 4)));
    QByteArray tail(4, '\0');
    qToBigEndian(crc, tail.data());
    return chunk + tail;
}

// A grey PNG whose header claims width × height, with one row of data.
QByteArray pngHeaderClaiming(std::uint32_t width, std::uint32_t height)
{
    QByteArray header(13, '\0');
    qToBigEndian(width, header.data());
    qToBigEndian(height, header.data() + 4);
    header[8] = 8;  // bits, grey
    QByteArray packed(64, '\0');
    uLongf size = static_cast<uLongf>(packed.size());
    const Bytef row[2] = {0, 0};
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, row, sizeof row, 9);
    packed.resize(static_cast<qsizetype>(size));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", packed) +
           pngChunk("IEND", {});
}

// A progressive JPEG's frame header alone, claiming width × height, and its end.
QByteArray jpegHeaderClaiming(std::uint16_t width, std::uint16_t height)
{
    QByteArray jpeg("\xff\xd8\xff\xc2\x00\x11\x08", 7);
    QByteArray size(4, '\0');
    qToBigEndian(height, size.data());
    qToBigEndian(width, size.data() + 2);
    jpeg.append(size).append("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
    return jpeg.append("\xff\xd9", 2);
}

struct JpegOptions {
    bool cmyk = false;
    bool adobeMarker = true;   // for CMYK: inverted, as Adobe's programs write it
    int restartInterval = 0;   // in MCUs
};

// The test picture as a JPEG written by libjpeg, which also writes what Qt cannot.
QByteArray jpegOf(const QImage& picture, const JpegOptions& options = {})
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(picture.width());
    info.image_height = static_cast<JDIMENSION>(picture.height());
    info.input_components = options.cmyk ? 4 : 3;
    info.in_color_space = options.cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    if (options.cmyk) {
        jpeg_set_colorspace(&info, JCS_CMYK);
        info.write_Adobe_marker = options.adobeMarker;
    }
    jpeg_set_quality(&info, 95, TRUE);
    info.restart_interval = static_cast<unsigned>(options.restartInterval);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(std::size_t(picture.width()) * info.input_components);
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            if (!options.cmyk) {
                row[3 * x] = static_cast<JSAMPLE>(qRed(p));
                row[3 * x + 1] = static_cast<JSAMPLE>(qGreen(p));
                row[3 * x + 2] = static_cast<JSAMPLE>(qBlue(p));
                continue;
            }
            // Inks: the least of the three is black.
            const int c = 255 - qRed(p), m = 255 - qGreen(p), ye = 255 - qBlue(p), k = std::min({c, m, ye});
            const int scale = 255 - k;
            const int inks[4] = {scale ? (c - k) * 255 / scale : 0, scale ? (m - k) * 255 / scale : 0,
                                 scale ? (ye - k) * 255 / scale : 0, k};
            for (int i = 0; i < 4; ++i)
                row[4 * x + i] = static_cast<JSAMPLE>(options.adobeMarker ? 255 - inks[i] : inks[i]);
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    QByteArray bytes(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return bytes;
}

// Where a JPEG's entropy-coded data starts: after its first scan header.
qsizetype scanDataOf(const QByteArray& jpeg)
{
    const qsizetype scan = jpeg.indexOf("\xff\xda");
    return scan + 2 + (static_cast<unsigned char>(jpeg[scan + 2]) << 8 | static_cast<unsigned char>(jpeg[scan + 3]));
}

// The photo cut half way through its data, with the end marker put after the cut.
QByteArray cutHalfWay(const QByteArray& jpeg)
{
    const qsizetype data = scanDataOf(jpeg);
    return jpeg.left(data + (jpeg.size() - data) / 2) + QByteArray("\xff\xd9", 2);
}

// A stretch of ones in the scan data, stuffed as the format stuffs 0xFF: no Huffman code
// is all ones.
QByteArray withBadHuffmanCode(QByteArray jpeg)
{
    const qsizetype at = scanDataOf(jpeg) + (jpeg.size() - scanDataOf(jpeg)) / 3;
    return jpeg.replace(at, 8, QByteArray("\xff\x00\xff\x00\xff\x00\xff\x00", 8));
}

// A frame header saying another precision (12 bits, in an extended sequential frame) or
// another size, over the same data.
QByteArray withFrame(QByteArray jpeg, int precision, int width, int height)
{
    const qsizetype frame = jpeg.indexOf("\xff\xc0");
    if (precision != 8)
        jpeg[frame + 1] = char(0xc1);
    jpeg[frame + 4] = char(precision);
    if (width > 0) {
        qToBigEndian(static_cast<std::uint16_t>(height), jpeg.data() + frame + 5);
        qToBigEndian(static_cast<std::uint16_t>(width), jpeg.data() + frame + 7);
    }
    return jpeg;
}

struct CommandRun {
    int exitCode = -1;
    long peakMiB = 0;
    QString err;
};

// The real command, from outside: its exit code, its peak memory, and what it said on
// stderr (a file here: not a terminal).
CommandRun runCommand(const QString& picture, const QString& folder, const QString& errFile)
{
    const QByteArray program = SDV_MAKE_CUSTOM, picturePath = QFile::encodeName(picture),
                     folderPath = QFile::encodeName(folder), errPath = QFile::encodeName(errFile);
    char* const argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(picturePath.constData()),
                          const_cast<char*>(folderPath.constData()), nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 2, errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    CommandRun run;
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.constData(), &files, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status))
        return run;
    run.exitCode = WEXITSTATUS(status);
    run.peakMiB = usage.ru_maxrss / 1024;  // KiB on Linux
    QFile said(errFile);
    if (said.open(QIODevice::ReadOnly))
        run.err = QString::fromUtf8(said.readAll());
    return run;
}

// Each refused at once from its headers, or as soon as its data fails, in little memory
// and with nothing written; or, where it is whole, made into a set in its true colours.
TEST_F(CustomSetFolder, RefusesHostileAndDamagedPicturesAndReadsOddOnesRight)
{
    const QImage photo = testPicture(640, 480);
    const QByteArray jpeg = jpegOf(photo);
    struct Case {
        const char* what;
        QByteArray bytes;
        Exit exit;
        const char* message;  // a part of the error; for a set, empty
    };
    const Case cases[] = {
        {"PNG claiming 100,000,000 × 16", pngHeaderClaiming(100000000, 16), Exit::TooLarge,
         "is 100000000 × 16 pixels, too large to decode"},
        {"PNG claiming the most a PNG can", pngHeaderClaiming(0x7fffffff, 16), Exit::TooLarge, "too large to decode"},
        {"JPEG header claiming 65500 × 65500", jpegHeaderClaiming(65500, 65500), Exit::TooLarge,
         "is 65500 × 65500 pixels, too large to decode"},
        {"JPEG frame larger than its data", withFrame(jpeg, 8, 65500, 65500), Exit::Incomplete, "is damaged"},
        {"JPEG cut half way, its end marker added", cutHalfWay(jpeg), Exit::Incomplete, "premature end of data segment"},
        {"JPEG with a bad Huffman code", withBadHuffmanCode(jpeg), Exit::Incomplete, "is damaged"},
        {"12-bit JPEG", withFrame(jpeg, 12, 0, 0), Exit::Unreadable, "its samples have 12 bits"},
        {"CMYK JPEG, Adobe's marker", jpegOf(photo, {true, true, 0}), Exit::Written, ""},
        {"CMYK JPEG, no Adobe marker", jpegOf(photo, {true, false, 0}), Exit::Written, ""},
        {"JPEG with a restart marker after each MCU", jpegOf(photo, {false, true, 1}), Exit::Written, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkdir(folder));
        const QString hostile = dir.filePath(QString::fromUtf8(c.what).replace(' ', '_'));
        writeBytes(hostile, c.bytes);

        const CommandRun run = runCommand(hostile, folder, dir.filePath("err.txt"));
        EXPECT_EQ(run.exitCode, static_cast<int>(c.exit)) << run.err.toStdString();
#if defined(__SANITIZE_ADDRESS__)
        EXPECT_LT(run.peakMiB, 128);
#else
        EXPECT_LT(run.peakMiB, 64);
#endif
        // The walk of a JPEG's codes that stands in for a decoder that reports nothing
        // (Wine's) finds what libjpeg finds.
        if (c.bytes.startsWith("\xff\xd8") && (c.exit == Exit::Written || c.exit == Exit::Incomplete)) {
            struct Silent : customset::Progress {
                void advance(double) override {}
            } silent;
            Exit found = Exit::Written;
            try {
                customset::checkJpegData(QFile::encodeName(hostile).toStdString(), silent);
            } catch (const customset::SetError& e) {
                found = e.code();
            }
            EXPECT_EQ(found, c.exit);
        }
        const QMap<QString, QByteArray> files = contentsOf(folder);
        if (c.exit != Exit::Written) {
            EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message))) << run.err.toStdString();
            EXPECT_TRUE(run.err.count('\n') == 2 && run.err.contains(QString::fromUtf8("рисунок"))) << run.err.toStdString();
            EXPECT_TRUE(files.isEmpty());
            continue;
        }
        ASSERT_EQ(files.size(), 16);
        for (int k = 1; k <= 15; ++k) {
            const QImage piece = QImage::fromData(files.value(QStringLiteral("custom%1.bmp").arg(k)), "BMP");
            EXPECT_LE(colourDistance(piece.pixel(25, 25), blockColour(k)), 12) << "piece " << k;
        }
    }
}

// A grey PNG of width × height, written fast (every row the same, compressed little).
void writeFlatPng(const QString& path, int width, int height)
{
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    ASSERT_TRUE(file);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::vector<png_byte> row(static_cast<std::size_t>(width), 0x80);
    for (int y = 0; y < height; ++y)
        png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// A picture that takes a few seconds: on a terminal a line that says how far it is,
// redrawn in place and wiped before the result; to a file, the result alone.
TEST_F(CustomSetFolder, ShowsProgressOnATerminalAlone)
{
    const QString slow = dir.filePath("slow.png");
    writeFlatPng(slow, 24000, 16000);
    const QByteArray program = SDV_MAKE_CUSTOM, slowPath = QFile::encodeName(slow), folderPath = QFile::encodeName(folder);

    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl(program.constData(), program.constData(), slowPath.constData(), folderPath.constData(), nullptr);
        _exit(127);
    }
    QByteArray shown;
    char buffer[4096];
    for (ssize_t count; (count = read(terminal, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, count);
    close(terminal);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown.toStdString();
    EXPECT_TRUE(shown.contains("\rsdvigayki-make-custom: reading the picture / чтение рисунка: ")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("%")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("\r\033[KWrote custom1.bmp")) << shown.toStdString();

    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkdir(folder));
    const CommandRun toFile = runCommand(slow, folder, dir.filePath("err.txt"));
    EXPECT_EQ(toFile.exitCode, 0);
    EXPECT_TRUE(toFile.err.isEmpty()) << toFile.err.toStdString();
}

// Raises a signal at one step of the writing, as a player's Ctrl+C or a shutdown would.
class SignallingOps : public customset::FolderOps {
public:
    SignallingOps(int signal, int atWrite, int atMove) : m_signal(signal), m_atWrite(atWrite), m_atMove(atMove) {}
    std::string writeTemporary(const std::string& finalPath, const std::string& bytes) override
    {
        const std::string name = FolderOps::writeTemporary(finalPath, bytes);
        if (++m_writes == m_atWrite)
            std::raise(m_signal);
        return name;
    }
    void move(const std::string& from, const std::string& to) override
    {
        FolderOps::move(from, to);
        if (++m_moves == m_atMove)
            std::raise(m_signal);
    }

private:
    int m_signal;
    int m_atWrite;
    int m_atMove;
    int m_writes = 0;
    int m_moves = 0;
};

TEST_F(CustomSetFolder, ASignalWhileWritingEndsItWithWhatWasThere)
{
    struct Case {
        const char* what;
        int signal;
        bool oldSet;
        int atWrite;
        int atMove;
    };
    const Case cases[] = {
        {"SIGINT after the 9th piece is written", SIGINT, false, 9, 0},
        {"SIGTERM after the 5th piece is in place", SIGTERM, false, 0, 5},
        {"SIGTERM over an old set, half moved aside", SIGTERM, true, 0, 17},
        {"SIGHUP after the last piece is in place", SIGHUP, true, 0, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkdir(folder));
        if (c.oldSet)
            putOldSet();
        const auto before = contentsOf(folder);
        EXPECT_EXIT(
            {
                SignallingOps ops(c.signal, c.atWrite, c.atMove);
                makeCustom({"--force", picture, folder}, ops);
                std::exit(0);
            },
            testing::KilledBySignal(c.signal), "");
        EXPECT_EQ(contentsOf(folder), before);
    }
}
#endif

// Fails the n-th writing of a temporary file or the n-th rename, as a full disk or a
// vanished folder would.
class FailingOps : public customset::FolderOps {
public:
    FailingOps(int failWrite, int failMove) : m_failWrite(failWrite), m_failMove(failMove) {}
    std::string writeTemporary(const std::string& finalPath, const std::string& bytes) override
    {
        if (++m_writes == m_failWrite)
            throw customset::FolderOps::Failure("No space left on device");
        return FolderOps::writeTemporary(finalPath, bytes);
    }
    void move(const std::string& from, const std::string& to) override
    {
        if (++m_moves == m_failMove)
            throw customset::FolderOps::Failure("No such file or directory");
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
        const Outcome run = makeCustom({"--force", picture, folder}, ops);
        EXPECT_EQ(run.exitCode, static_cast<int>(Exit::CannotWrite));
        EXPECT_EQ(contentsOf(folder), before);
        // The folder as the player gave it, not a temporary file's name.
        EXPECT_TRUE(run.err.contains("into the folder \"" + QDir::toNativeSeparators(folder) + "\": No s"))
            << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(".tmp")) << run.err.toStdString();
    }
}

// The set of this PNG is the same, byte for byte, on every system (the Windows tests check
// the same fingerprint).
TEST_F(CustomSetFolder, MakesTheSameSetOfAPngOnEverySystem)
{
    namespace pattern = customset::test;
    const QString png = dir.filePath("pattern.png");
    writeBytes(png, QByteArray::fromStdString(pattern::patternPng(pattern::kPatternWidth, pattern::kPatternHeight)));
    const Outcome run = makeCustom({png, folder});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    std::array<std::string, 16> files;
    for (int k = 0; k < 16; ++k)
        files[k] = contentsOf(folder).value(setFileNames()[k]).toStdString();
    EXPECT_EQ(pattern::fingerprint(files), pattern::kPatternSet) << std::hex << pattern::fingerprint(files);
    const QImage square = customset::squareOf(png);
    for (int k = 1; k <= 15; ++k) {
        const auto rgb = pattern::blockRgb(k);
        EXPECT_LE(colourDistance(square.pixel(50 * ((k - 1) % 4) + 25, 50 * ((k - 1) / 4) + 25), qRgb(rgb[0], rgb[1], rgb[2] + 7)), 1);
    }

    // A smaller picture is enlarged.
    writeBytes(png, QByteArray::fromStdString(pattern::patternPng(pattern::kSmallPatternWidth, pattern::kSmallPatternHeight)));
    ASSERT_EQ(makeCustom({"--force", png, folder}).exitCode, 0);
    std::array<std::string, 16> small;
    for (int k = 0; k < 16; ++k)
        small[k] = contentsOf(folder).value(setFileNames()[k]).toStdString();
    EXPECT_EQ(pattern::fingerprint(small), pattern::kSmallPatternSet) << std::hex << pattern::fingerprint(small);
}

// A JPEG's preview as made here: the Windows tests hold theirs against it, as two
// decoders of one JPEG differ.
TEST_F(CustomSetFolder, MakesThePreviewOfTheJpegFixture)
{
    const Outcome run = makeCustom({QStringLiteral(SDV_TESTDATA "/pattern.jpg"), folder});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QFile reference(QStringLiteral(SDV_TESTDATA "/pattern-jpg-all.bmp"));
    ASSERT_TRUE(reference.open(QIODevice::ReadOnly));
    EXPECT_TRUE(contentsOf(folder).value("customall.bmp") == reference.readAll());
}

// Whatever stops the command becomes a documented exit code with both lines of text.
TEST(CustomSetCommand, EveryFailureHasItsCodeAndItsWords)
{
    struct Case {
        const char* what;
        std::exception_ptr failure;
        Exit exit;
        const char* english;
        const char* russian;
    };
    const Case cases[] = {
        {"out of memory", std::make_exception_ptr(std::bad_alloc()), Exit::TooLarge, "not enough memory", "не хватает памяти"},
        {"a file-system error",
         std::make_exception_ptr(std::filesystem::filesystem_error(
             "rename", "/tmp/x", std::make_error_code(std::errc::read_only_file_system))),
         Exit::CannotWrite, "cannot use \"/tmp/x\": Read-only file system; nothing written", "ничего не записано"},
        {"a square builder's refusal", std::make_exception_ptr(std::invalid_argument("a square needs a side")),
         Exit::Unreadable, "cannot read the picture \"p.jpg\": a square needs a side", "не удаётся прочитать"},
        {"anything else", std::make_exception_ptr(42), Exit::Unreadable, "unknown failure", "не удаётся прочитать"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const customset::SetError e = customset::asSetError(c.failure, "p.jpg");
        EXPECT_EQ(e.code(), c.exit);
        EXPECT_NE(e.english().find(c.english), std::string::npos) << e.english();
        EXPECT_NE(e.russian().find(c.russian), std::string::npos) << e.russian();
    }
}

TEST(CustomSetCommand, HelpIsInEnglishAndRussian)
{
    const Outcome run = makeCustom({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* part : {"Usage: sdvigayki-make-custom", "Exit codes:", "Использование:", "Коды выхода:", "--force"})
        EXPECT_TRUE(run.out.contains(QString::fromUtf8(part))) << part;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);  // finds the image-format plugins
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
