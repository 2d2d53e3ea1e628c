// The game at 192 DPI, twice its size at 96, played through the game-level driver; the
// program runs itself at 192 DPI (dpi_test_main.cpp).
#include "tests/game/game_test.h"
#include "tests/win32/driver.h"

#include <string>
#include <vector>

namespace test {
namespace {

// The metrics and the face are read back from the screen's device context, so they describe the
// font the system really chose, which may be a substitute for the one asked for. The font stays
// the caller's and is deselected before the context is released, so it may be deleted afterwards.
TEXTMETRICW metricsOf(HFONT font, std::wstring* face = nullptr)
{
    HDC screen = GetDC(nullptr);
    const HGDIOBJ previous = SelectObject(screen, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    if (face != nullptr) {
        wchar_t name[LF_FACESIZE] = {};
        GetTextFaceW(screen, LF_FACESIZE, name);
        *face = name;
    }
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    return metrics;
}

class HighDpi : public GameTest {
protected:
    // A failed assertion here leaves SetUp at once and the test's body is not run, so no test
    // measures at another DPI.
    void SetUp() override
    {
        ASSERT_EQ(driver::screenDpi(), 192) << "LogPixels is set for this program's run of itself";
        GameTest::SetUp();
        endSplash();
    }
    HWND window(const char* control) const { return driver::control(driver::form("Form1"), control); }
};

TEST_F(HighDpi, WindowsControlsAndClientAreasAreTwiceTheirSize)
{
    struct Case {
        const char* form;
        const char* control;  // "" for the form's client area
        // Edges, not sizes: BitBtn1 runs from 143 to 207, so at 192 DPI it must run from 286 to
        // 414.
        RECT at96;
    };
    const Case cases[] = {
        {"Form1", "", {0, 0, 352, 261}},
        {"Form1", "BitBtn1", {143, 196, 207, 220}},
        {"Form1", "rgtype", {18, 15, 202, 86}},
        {"Form2", "", {0, 0, 242, 177}},
        {"Form3", "", {0, 0, 297, 260}},
    };
    // The last two rows of the table measure Form2 and Form3, so both are brought up before the
    // loop.
    d->chooseMenu("&О программе");
    key(Key::F1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.form) + " " + c.control);
        const Rect r = d->place(c.form, c.control);
        EXPECT_EQ(r.left, 2 * c.at96.left);
        EXPECT_EQ(r.top, 2 * c.at96.top);
        EXPECT_EQ(r.right(), 2 * c.at96.right);
        EXPECT_EQ(r.bottom(), 2 * c.at96.bottom);
    }
}

// Text drawn black on white into a bitmap of its own, read back row by row.
std::vector<std::vector<bool>> drawn(HFONT font, const std::wstring& text)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    const HGDIOBJ previousFont = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    // Made from the screen's context, not from dc: a new memory context holds a monochrome bitmap,
    // and one compatible with it would be monochrome too.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, size.cx, size.cy);
    const HGDIOBJ previousBitmap = SelectObject(dc, bitmap);
    const RECT all{0, 0, size.cx, size.cy};
    // A new bitmap's contents are undefined, and the transparent text mode paints only the
    // strokes, so the ground has to be filled first.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    TextOutW(dc, 0, 0, text.c_str(), static_cast<int>(text.size()));
    std::vector<std::vector<bool>> pixels(static_cast<std::size_t>(size.cy), std::vector<bool>(static_cast<std::size_t>(size.cx)));
    // Only pure black counts as ink; a smoothed, grey pixel would read as background.
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x)
            pixels[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = GetPixel(dc, x, y) == RGB(0, 0, 0);
    // The bitmap must be out of the context before it can be deleted. The font is only put back,
    // as it belongs to the caller.
    SelectObject(dc, previousBitmap);
    SelectObject(dc, previousFont);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// The classic face's strike of 96 DPI, enlarged pixel for pixel.
TEST_F(HighDpi, TheClassicFaceIsItsOwnStrikeDoubled)
{
    HWND item = FindWindowExW(window("rgtype"), nullptr, L"Button", L"Классические");
    ASSERT_NE(item, nullptr);
    // The control keeps this font, so only the one created below is deleted here.
    const auto shownFont = reinterpret_cast<HFONT>(SendMessageW(item, WM_GETFONT, 0, 0));
    const TEXTMETRICW shown = metricsOf(shownFont);
    EXPECT_EQ(shown.tmPitchAndFamily & (TMPF_VECTOR | TMPF_TRUETYPE), 0) << "a raster font";
    EXPECT_EQ(shown.tmCharSet, RUSSIAN_CHARSET);
    LOGFONTW at96{};
    // A negative height asks for the height of the characters without the internal leading, a
    // positive one for that of the whole cell.
    at96.lfHeight = -10;  // the group's font
    at96.lfCharSet = RUSSIAN_CHARSET;
    wcscpy(at96.lfFaceName, L"MS Sans Serif");
    HFONT font = CreateFontIndirectW(&at96);
    std::wstring face;
    const TEXTMETRICW strike = metricsOf(font, &face);
    // The system replaces a missing face without an error; the doubling would then be measured
    // against another font.
    ASSERT_EQ(face, L"MS Sans Serif");
    EXPECT_EQ(shown.tmHeight, 2 * strike.tmHeight);
    EXPECT_EQ(shown.tmAveCharWidth, 2 * strike.tmAveCharWidth);

    const std::wstring text = L"Тип Сдвигайки";
    const auto small = drawn(font, text);
    const auto large = drawn(shownFont, text);
    DeleteObject(font);
    ASSERT_FALSE(small.empty());
    // The loop below indexes the small drawing by halves, large (7, 5) against small (3, 2), so
    // both dimensions must be exactly double before it runs.
    ASSERT_EQ(large.size(), 2 * small.size());
    ASSERT_EQ(large[0].size(), 2 * small[0].size());
    int differing = 0;
    for (std::size_t y = 0; y < large.size(); ++y)
        for (std::size_t x = 0; x < large[y].size(); ++x)
            differing += large[y][x] != small[y / 2][x / 2] ? 1 : 0;
    EXPECT_EQ(differing, 0);
}

TEST_F(HighDpi, PicturesAreEnlargedToTheirBoxes)
{
    startGame(1, 0);
    const std::vector<int> tiles = d->tilesShown();
    for (int cell = 1; cell <= 16; ++cell) {
        const int tile = tiles[static_cast<std::size_t>(cell - 1)];
        if (tile == 0)
            continue;  // the hole
        SCOPED_TRACE(cell);
        // A piece of 50 px fills its box of 100 to the far corner.
        EXPECT_EQ(d->pixel("Form1", "Image" + std::to_string(cell), 98, 98), tileColor(tile));
        // The near corner as well, so that a piece moved toward the far corner without being
        // enlarged does not pass.
        EXPECT_EQ(d->pixel("Form1", "Image" + std::to_string(cell), 1, 1), tileColor(tile));
    }
}

// Moved to a monitor of another DPI, the window is laid out anew at that DPI.
TEST_F(HighDpi, ANewDpiLaysTheWindowOutAnew)
{
    startGame(1, 0);
    HWND main = driver::form("Form1");
    // The message carries the window's present frame as the suggested one, so the sizes expected
    // below have to come from the window's own layout. It is sent, not posted, so the local frame
    // outlives its use.
    auto changeTo = [&](UINT dpi) {
        RECT frame;
        GetWindowRect(main, &frame);
        SendMessageW(main, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&frame));
        driver::pump();
    };
    struct Case {
        UINT dpi;
        Rect client;
        Rect newGame;  // button1
    };
    // These are left, top, width and height. At 144 DPI everything is one and a half times its
    // size with halves rounded up: 261 gives 391.5, so 392, and 75 gives 112.5, so 113.
    const Case cases[] = {
        {96, {0, 0, 352, 261}, {250, 165, 75, 26}},
        {144, {0, 0, 528, 392}, {375, 248, 113, 39}},
        {192, {0, 0, 704, 522}, {500, 330, 150, 52}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        changeTo(c.dpi);
        EXPECT_EQ(d->place("Form1", ""), c.client);
        EXPECT_EQ(d->place("Form1", "button1"), c.newGame);
    }
    // Back at 192, the pictures fill their boxes again (the deal leaves the hole in cell 16).
    const int tile = d->tileShown(1);
    ASSERT_NE(tile, 0);
    EXPECT_EQ(d->pixel("Form1", "Image1", 98, 98), tileColor(tile));
}

}  // namespace
}  // namespace test
