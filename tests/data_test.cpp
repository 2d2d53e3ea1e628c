// The data files beside the game and the pictures built into it: names, formats, sizes and content.
#include "assets/assets.h"

#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A file that cannot be opened gives an empty array, so callers check the size before they read
// any field.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString dataPath(const std::string& name)
{
    return QString(SDV_DATA_DIR "/") + QString::fromStdString(name);
}

// Reads size bytes as a little-endian number, last byte first: 59 01 in hex gives 0x01, then
// 0x0159, which is 345. The caller makes sure that the bytes are there.
std::uint32_t le(const QByteArray& bytes, qsizetype at, int size)
{
    std::uint32_t value = 0;
    // The cast to an unsigned byte matters: a char of 0x80 or more could otherwise be
    // sign-extended and set the higher bits of value.
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// Checks the headers field by field and that the pixel rows are all there.
void expectBmp(const QByteArray& bytes, int width, int height, int bitsPerPixel)
{
    // 14 bytes of file header and 40 of info header; the fields read below all lie inside them.
    // ASSERT leaves only this function, so the calling test goes on.
    ASSERT_GE(bytes.size(), 54) << "too short for the headers";
    EXPECT_EQ(bytes.left(2), "BM");
    EXPECT_EQ(le(bytes, 2, 4), static_cast<std::uint32_t>(bytes.size())) << "file size field";
    EXPECT_EQ(le(bytes, 14, 4), 40u) << "info header size";
    // Width and height are signed fields, hence the casts; a negative height would mean rows
    // stored top-down.
    EXPECT_EQ(static_cast<std::int32_t>(le(bytes, 18, 4)), width);
    EXPECT_EQ(static_cast<std::int32_t>(le(bytes, 22, 4)), height) << "positive height: bottom-up rows";
    EXPECT_EQ(le(bytes, 26, 2), 1u) << "planes";
    EXPECT_EQ(static_cast<int>(le(bytes, 28, 2)), bitsPerPixel);
    EXPECT_EQ(le(bytes, 30, 4), 0u) << "uncompressed";
    // Rows are padded to whole groups of 4 bytes. For 50 pixels of 24 bits: 1200 + 31 = 1231 bits,
    // 38 groups, 152 bytes a row.
    const std::uint32_t rowBytes = ((static_cast<std::uint32_t>(width) * bitsPerPixel + 31) / 32) * 4;
    // The field at 10 is the offset of the pixels. Bytes after the last row are allowed.
    EXPECT_GE(static_cast<std::uint32_t>(bytes.size()), le(bytes, 10, 4) + rowBytes * static_cast<std::uint32_t>(height))
        << "pixel rows cut short";
}

struct PictureFile {
    std::string name;
    int side;
};

// The classic board has only a preview, while car and reef have 15 pieces and a preview each: 1 +
// 2 × 16 = 33 files.
std::vector<PictureFile> shippedPictures()
{
    std::vector<PictureFile> files = {{"classall.bmp", 100}};
    for (const std::string prefix : {"car", "reef"}) {
        for (int k = 1; k <= 15; ++k)
            files.push_back({prefix + std::to_string(k) + ".bmp", 50});
        files.push_back({prefix + "all.bmp", 100});
    }
    return files;
}

// One common format lets pixels be compared however the file stores them. A file that fails to
// load gives a null image, which the callers' size checks catch.
QImage loadPicture(const std::string& name)
{
    return QImage(dataPath(name)).convertToFormat(QImage::Format_RGB32);
}

// Mean absolute difference per channel between the piece halved and a 25 × 25 block of the preview.
double distance(const QImage& piece, const QImage& preview, int left, int top)
{
    double sum = 0;
    for (int y = 0; y < 25; ++y) {
        for (int x = 0; x < 25; ++x) {
            // Sums over a 2 × 2 block of the piece. Dividing by 4.0 below keeps the fractions that
            // integer division would lose.
            int r = 0, g = 0, b = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    // Reaches up to 2 × 24 + 1 = 49 in both directions, so the piece must be 50 ×
                    // 50.
                    const QRgb c = piece.pixel(2 * x + dx, 2 * y + dy);
                    r += qRed(c);
                    g += qGreen(c);
                    b += qBlue(c);
                }
            const QRgb p = preview.pixel(left + x, top + y);
            sum += std::abs(r / 4.0 - qRed(p)) + std::abs(g / 4.0 - qGreen(p)) + std::abs(b / 4.0 - qBlue(p));
        }
    }
    // 625 pixels of three channels make 1875 differences, so the result is on the 0 to 255 scale
    // of a channel.
    return sum / (25 * 25 * 3);
}

TEST(DataFiles, PicturesAre24BitBmpsOfTheirSize)
{
    for (const PictureFile& file : shippedPictures()) {
        SCOPED_TRACE(file.name);
        const QByteArray bytes = readFile(dataPath(file.name));
        // A missing file ends the whole test here, so the files after it in the list are not
        // looked at.
        ASSERT_FALSE(bytes.isEmpty()) << "missing";
        expectBmp(bytes, file.side, file.side, 24);
        EXPECT_EQ(loadPicture(file.name).size(), QSize(file.side, file.side));
    }
}

// shippedPictures lists what must be there; this covers names that must not be.
TEST(DataFiles, ShipNoSixteenthPieceAndNoCustomSet)
{
    for (const std::string name : {"car16.bmp", "reef16.bmp", "custom1.bmp", "customall.bmp"})
        EXPECT_FALSE(QFile::exists(dataPath(name))) << name;
}

// Each halved piece must match its own cell of the preview, and stand clearly apart from every
// other cell, so that two pieces swapped or a set cut in the wrong order cannot pass.
TEST(PictureSets, EveryPieceIsItsCellOfTheWholePicture)
{
    constexpr double kSameCell = 3.0;       // the preview's own rounding
    constexpr double kOtherCell = 6.0;     // the two skies most alike are 12 apart
    for (const std::string prefix : {"car", "reef"}) {
        const QImage preview = loadPicture(prefix + "all.bmp");
        ASSERT_EQ(preview.size(), QSize(100, 100)) << prefix;
        for (int k = 1; k <= 15; ++k) {
            SCOPED_TRACE(prefix + std::to_string(k));
            const QImage piece = loadPicture(prefix + std::to_string(k) + ".bmp");
            ASSERT_EQ(piece.size(), QSize(50, 50));
            // Cell 16 is left out, as it has no piece.
            for (int cell = 1; cell <= 15; ++cell) {
                // Cells count from 1, row by row, four to a row: cell 7 has column 6 % 4 = 2 and
                // row 6 / 4 = 1, so its block starts at (50, 25).
                const double d = distance(piece, preview, 25 * ((cell - 1) % 4), 25 * ((cell - 1) / 4));
                // The two limits leave a gap on purpose: a difference of 4 fails for the piece's
                // own cell and for another cell alike.
                if (cell == k)
                    EXPECT_LE(d, kSameCell) << "piece differs from its own cell";
                else
                    EXPECT_GT(d, kOtherCell) << "piece looks like cell " << cell;
            }
        }
    }
}

// The number board with tiles in order: grey buttons on black, the hole at the bottom right.
TEST(ClassicPreview, ShowsTheSolvedBoardWithTheHoleBottomRight)
{
    const QImage board = loadPicture("classall.bmp");
    ASSERT_EQ(board.size(), QSize(100, 100));
    // Averages one cell, numbered as in the piece test: cell 16 starts at (75, 75).
    auto meanGrey = [&](int cell) {
        double sum = 0;
        const int left = 25 * ((cell - 1) % 4), top = 25 * ((cell - 1) / 4);
        for (int y = top; y < top + 25; ++y)
            for (int x = left; x < left + 25; ++x)
                sum += qGray(board.pixel(x, y));
        return sum / (25 * 25);
    };
    EXPECT_LT(meanGrey(16), 5.0) << "the hole is black";
    // The mean includes the digits and edges of the tile, so the limit lies well below a plain
    // light grey.
    for (int cell = 1; cell <= 15; ++cell)
        EXPECT_GT(meanGrey(cell), 120.0) << "tile " << cell;
    // The tiles carry different numbers, so no two are alike.
    const QImage one = board.copy(0, 0, 25, 25);
    const QImage two = board.copy(25, 0, 25, 25);
    EXPECT_NE(one, two);
}

// Both limits are inclusive.
struct SoundFile {
    std::string name;
    double shortest;  // seconds
    double longest;
};

// The largest positive 16-bit sample; the loudness limits below are fractions of it.
constexpr double kFullScale = 32767;

TEST(DataFiles, SoundsAreMonoPcmOfSensibleLength)
{
    const SoundFile sounds[] = {
        {"click.wav", 0.02, 0.1},
        {"success.wav", 0.5, 2.0},
    };
    for (const SoundFile& sound : sounds) {
        SCOPED_TRACE(sound.name);
        const QByteArray bytes = readFile(dataPath(sound.name));
        ASSERT_GE(bytes.size(), 44) << "missing or too short";
        EXPECT_EQ(bytes.left(4), "RIFF");
        // The RIFF size counts everything after its own 8 bytes of name and size.
        EXPECT_EQ(le(bytes, 4, 4), static_cast<std::uint32_t>(bytes.size() - 8)) << "RIFF size";
        EXPECT_EQ(bytes.mid(8, 4), "WAVE");

        // Walk the chunks: the format must come before the samples.
        qsizetype at = 12;
        std::uint32_t rate = 0;
        bool haveFormat = false;
        std::vector<std::int16_t> samples;
        // Goes on only while a whole chunk header, 4 bytes of name and 4 of size, is left.
        while (at + 8 <= bytes.size()) {
            const QByteArray id = bytes.mid(at, 4);
            const std::uint32_t size = le(bytes, at + 4, 4);
            // Comes before any read of the chunk's body, so a false size cannot lead past the end
            // of the file.
            ASSERT_LE(at + 8 + static_cast<qsizetype>(size), bytes.size()) << "chunk " << id.toStdString();
            if (id == "fmt ") {
                // The fields below take up the first 16 bytes of the body; a longer format chunk
                // is accepted.
                ASSERT_GE(size, 16u);
                EXPECT_EQ(le(bytes, at + 8, 2), 1u) << "PCM";
                EXPECT_EQ(le(bytes, at + 10, 2), 1u) << "mono";
                rate = le(bytes, at + 12, 4);
                EXPECT_TRUE(rate == 22050 || rate == 44100) << rate;
                // One channel of 2 bytes a sample: at 22050 samples a second this must be 44100.
                EXPECT_EQ(le(bytes, at + 16, 4), rate * 2) << "bytes a second";
                EXPECT_EQ(le(bytes, at + 20, 2), 2u) << "bytes a frame";
                EXPECT_EQ(le(bytes, at + 22, 2), 16u) << "bits a sample";
                haveFormat = true;
            } else if (id == "data") {
                ASSERT_TRUE(haveFormat) << "samples before the format";
                // Takes whole samples only: with 5 bytes, i is 0 and then 2, and the last byte is
                // left out.
                for (std::uint32_t i = 0; i + 1 < size; i += 2)
                    samples.push_back(static_cast<std::int16_t>(le(bytes, at + 8 + i, 2)));
            }
            // Chunks start at even offsets, so an odd body is followed by a padding byte: a size
            // of 5 moves on by 14.
            at += 8 + size + (size % 2);
        }
        ASSERT_TRUE(haveFormat);
        // front and back below need at least one sample.
        ASSERT_FALSE(samples.empty()) << "no samples";
        const double duration = static_cast<double>(samples.size()) / rate;
        EXPECT_GE(duration, sound.shortest);
        EXPECT_LE(duration, sound.longest);
        int peak = 0;
        // Widened to int first, so -32768 gives 32768, which then fails the clipping check as
        // 32767 does.
        for (std::int16_t s : samples)
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        EXPECT_GT(peak, 0.1 * kFullScale) << "too quiet to hear";
        EXPECT_LT(peak, kFullScale) << "clipped";
        // 3 percent of full scale is about 983: a wave that starts or ends far from zero is heard
        // as a crack.
        EXPECT_LT(std::abs(samples.front()), 0.03 * kFullScale) << "starts with a pop";
        EXPECT_LT(std::abs(samples.back()), 0.03 * kFullScale) << "ends with a pop";
    }
}

// The built-in pictures as the game gets them, viewed through Qt for the colour checks.
QImage asImage(const platform::Picture& picture)
{
    // A format with alpha, because the icon test needs the transparent pixels.
    QImage image(picture.width, picture.height, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            image.setPixel(x, y, picture.pixel(x, y));
    return image;
}

TEST(BuiltInPictures, LogoIsA24BitBitmapOf345By95WithColouredLettering)
{
    // Checks the bitmap file in the assets folder; the lines below check the picture built into
    // the program.
    expectBmp(readFile(SDV_ASSETS_DIR "/logo.bmp"), 345, 95, 24);
    const QImage logo = asImage(assets::splashLogo());
    ASSERT_EQ(logo.size(), QSize(345, 95));
    EXPECT_EQ(logo.pixel(0, 0), qRgb(0, 0, 0)) << "on black";
    // Only strong, bright colours are counted. The mask keeps the upper four bits of each channel,
    // so shades that differ slightly, such as 0x41 and 0x4f, count as one.
    QSet<QRgb> colours;
    for (int y = 0; y < logo.height(); ++y)
        for (int x = 0; x < logo.width(); ++x)
            if (QColor(logo.pixel(x, y)).hsvSaturation() > 128 && QColor(logo.pixel(x, y)).value() > 128)
                colours.insert(logo.pixel(x, y) & 0xf0f0f0);
    EXPECT_GT(colours.size(), 20) << "the lettering is a colour gradient";
}

TEST(BuiltInPictures, IconHasBothSixteenColourImagesAndATransparentHole)
{
    const std::vector<platform::Picture> icon = assets::applicationIcon();
    ASSERT_EQ(icon.size(), 2u);
    // The order matters: the 16 × 16 image comes first, the 17 × 17 board second.
    const QImage corner = asImage(icon[0]);
    const QImage board = asImage(icon[1]);

    ASSERT_EQ(board.size(), QSize(17, 17));
    EXPECT_EQ(qAlpha(board.pixel(14, 14)), 0) << "the hole";
    EXPECT_EQ(board.pixel(2, 2), qRgba(255, 255, 255, 255)) << "a white cell";
    EXPECT_EQ(board.pixel(0, 0), qRgba(0, 0, 0, 255)) << "a black line";
    EXPECT_EQ(qAlpha(board.pixel(10, 14)), 255) << "the cell left of the hole";

    ASSERT_EQ(corner.size(), QSize(16, 16));
    for (const QImage& image : {board, corner}) {
        // Transparent pixels are passed over, so their hidden colour does not count towards the
        // 16.
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) == 255)
                    colours.insert(image.pixel(x, y));
        EXPECT_LE(colours.size(), 16);
    }
    int opaque = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            opaque += qAlpha(corner.pixel(x, y)) == 255;
    EXPECT_EQ(opaque, 16 * 16) << "the corner has no hole";
}

}  // namespace

int main(int argc, char* argv[])
{
    // Takes GoogleTest's own options out of argv. The tests work on QImage, which needs no
    // application object, so none is made.
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
