// A set made by sdvigayki-make-custom from pictures of every shape, played by the game as
// "Пользователя": each piece where it belongs, the preview beside it, the solved board seen.
#include <QDir>
#include <QFile>
#include <QImage>
#include <sstream>

#include "tests/game/game_test.h"
#include "setmaker/custom_set.h"
#include "setmaker/square_image.h"

namespace test {
namespace {

class CustomSetGame : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        endSplash();
    }
};

// A picture in which every pixel differs from its neighbours' places, so a piece in the
// wrong cell, turned or mirrored shows.
QImage photo(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(255 * x / width, 255 * y / height, (x * 3 + y * 5) % 256));
    return picture;
}

struct Shape {
    const char* what;
    const char* format;
    int width;
    int height;
};

constexpr Shape kShapes[] = {
    {"wide", "png", 640, 240},
    {"tall", "bmp", 90, 300},
    {"tiny", "png", 16, 16},
    {"huge", "jpg", 4000, 3000},
};

TEST_F(CustomSetGame, PlaysTheSetMadeFromAPictureOfAnyShape)
{
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.what);
        // The game's folder is the current directory while the game runs.
        const QString folder = QDir::currentPath();
        const QString file = QDir(folder).filePath(QStringLiteral("photo.") + s.format);
        ASSERT_TRUE(photo(s.width, s.height).save(file, s.format, 90));
        std::ostringstream out, err;
        customset::FolderOps ops;
        // The folder holds the fixture's own custom set, so the new one replaces it.
        const std::vector<std::string> arguments = {"--force", QFile::encodeName(file).toStdString(),
                                                    QFile::encodeName(folder).toStdString()};
        ASSERT_EQ(customset::makeCustom(arguments, out, err, ops), 0) << err.str();
        const QImage square = customset::squareOf(file);

        // A hand deal of the picture board with the custom set: every piece in its own cell.
        startGame(1, 1, 2);
        for (int k = 1; k <= 15; ++k) {
            const QImage piece = customset::pieceOf(square, k);
            for (const QPoint at : {QPoint(0, 0), QPoint(25, 25), QPoint(49, 3), QPoint(7, 49)})
                EXPECT_EQ(pixelOf("Image" + std::to_string(k), at.x(), at.y()), piece.pixel(at) & 0xffffff)
                    << "piece " << k << " at " << at.x() << "," << at.y();
        }
        EXPECT_FALSE(shown("Image16"));
        const QImage preview = customset::previewOf(square);
        for (const QPoint at : {QPoint(0, 0), QPoint(99, 0), QPoint(40, 77), QPoint(99, 99)})
            EXPECT_EQ(pixelOf("Image17", at.x(), at.y()), preview.pixel(at) & 0xffffff);

        click("Button2");
        click("Image15");
        EXPECT_EQ(text("Label1"), "");
        click("Image16");
        EXPECT_EQ(text("Label1"), kSolved);
        click("button1");
    }
}

}  // namespace
}  // namespace test
