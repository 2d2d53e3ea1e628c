// Every window at 192 DPI is its drawing at 96 DPI enlarged pixel for pixel. The program
// runs itself at 96 DPI first, where this suite records each window's client area in a
// folder, then at 192, where it compares (dpi_test_main.cpp). Exempt are the parts the
// system draws at its own sizes (the radio items' circles, the memo's scroll bar) and the
// pixels in and around the glyphs of TrueType text, whose shapes are the face's own at
// each size; everything else must match: frames, bevels, the classic face's text, the
// places of every line of text.
#include "tests/game/game_test.h"
#include "tests/win32/dpi_drawings.h"
#include "tests/win32/driver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace test {
namespace {

constexpr int kFactor = 2;

struct Drawing {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xRRGGBB by rows
    std::uint32_t at(int x, int y) const
    {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

Drawing drawingOf(HWND top)
{
    RECT client{};
    GetClientRect(top, &client);
    return Drawing{client.right, client.bottom, driver::capture(top)};
}

std::string folder()
{
    const char* given = std::getenv("SDV_DPI_DRAWINGS");
    return given != nullptr ? given : "";
}

// As a binary PPM, which any picture tool reads.
std::string pathOf(const std::string& name, int dpi) { return folder() + "\\" + name + "-" + std::to_string(dpi) + ".ppm"; }

bool save(const Drawing& d, const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    std::fprintf(f, "P6\n%d %d\n255\n", d.width, d.height);
    std::vector<unsigned char> row(static_cast<std::size_t>(d.width) * 3);
    for (int y = 0; y < d.height; ++y) {
        for (int x = 0; x < d.width; ++x) {
            const std::uint32_t p = d.at(x, y);
            row[static_cast<std::size_t>(x) * 3] = static_cast<unsigned char>(p >> 16);
            row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<unsigned char>(p >> 8);
            row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<unsigned char>(p);
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    return std::fclose(f) == 0;
}

Drawing load(const std::string& path)
{
    Drawing d;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return d;
    int maximum = 0;
    if (std::fscanf(f, "P6 %d %d %d", &d.width, &d.height, &maximum) == 3 && std::fgetc(f) != EOF && d.width > 0 &&
        d.height > 0) {
        std::vector<unsigned char> bytes(static_cast<std::size_t>(d.width) * static_cast<std::size_t>(d.height) * 3);
        if (std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size())
            for (std::size_t i = 0; i < bytes.size(); i += 3)
                d.pixels.push_back((std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2]);
    }
    std::fclose(f);
    if (d.pixels.size() != static_cast<std::size_t>(d.width) * static_cast<std::size_t>(d.height))
        d = Drawing{};
    return d;
}

RECT clientRectIn(HWND window, HWND top)
{
    RECT r{};
    GetClientRect(window, &r);
    MapWindowPoints(window, top, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

RECT windowRectIn(HWND window, HWND top)
{
    RECT r{};
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, top, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Where a window may differ, in its client coordinates at 192 DPI.
struct Exempt {
    std::vector<RECT> system;    // drawn by the system at its own sizes
    std::vector<RECT> trueType;  // holding TrueType text
};

Exempt exemptOf(HWND top, const std::vector<std::string>& trueTypeControls, const std::vector<Rect>& trueTypeGraphic)
{
    Exempt e;
    for (const char* group : {"rgtype", "rgchoice", "rgbmp"}) {
        HWND window = driver::control(top, group);
        if (window == nullptr || !IsWindowVisible(window))
            continue;
        // Each item's circle, in a square as wide as its row is high.
        for (HWND item = GetWindow(window, GW_CHILD); item != nullptr; item = GetWindow(item, GW_HWNDNEXT)) {
            const RECT r = windowRectIn(item, top);
            const int circle = 13 * kFactor;
            const int middle = (r.top + r.bottom) / 2;
            e.system.push_back(RECT{r.left, middle - circle / 2 - kFactor, r.left + circle + kFactor,
                                    middle + circle / 2 + kFactor});
        }
    }
    for (const std::string& name : trueTypeControls) {
        HWND window = driver::control(top, name);
        if (window == nullptr || !IsWindowVisible(window))
            continue;
        const RECT outer = windowRectIn(window, top);
        const RECT inner = clientRectIn(window, top);
        if (outer.right > inner.right)  // a memo's scroll bar
            e.system.push_back(RECT{inner.right, outer.top, outer.right, outer.bottom});
        RECT text = inner;
        wchar_t kind[16] = {};
        GetClassNameW(window, kind, 16);
        if (std::wstring(kind) == L"Button")  // inside the bevel
            InflateRect(&text, -3 * kFactor, -3 * kFactor);
        e.trueType.push_back(text);
    }
    for (const Rect& r : trueTypeGraphic)
        e.trueType.push_back(RECT{r.left, r.top, r.right(), r.bottom()});
    return e;
}

bool inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

struct Comparison {
    int differing = 0;
    RECT bounds{0, 0, 0, 0};
    std::vector<bool> marks;  // of the differing pixels
};

// The enlarged drawing at 96 DPI against the one at 192, outside what is exempt.
Comparison compare(const Drawing& small, const Drawing& large, const Exempt& exempt)
{
    Comparison c;
    auto enlarged = [&](int x, int y) { return small.at(x / kFactor, y / kFactor); };
    // Around the ink of TrueType text: every pixel within two enlarged pixels above or below
    // and six to either side of a pixel that is not the region's background (the colour
    // most of it has). An italic glyph's serif reaches two beyond where it ends at half the
    // size, and a line of a TrueType face is not exactly twice as long at twice the size
    // (a few per cent either way): a centred one starts up to a glyph's width from its
    // place doubled. A line out of its row, as a line pitch not doubled puts it, shows.
    std::vector<bool> glyphs(large.pixels.size(), false);
    for (const RECT& r : exempt.trueType) {
        const RECT in{std::max<LONG>(r.left, 0), std::max<LONG>(r.top, 0), std::min<LONG>(r.right, large.width),
                      std::min<LONG>(r.bottom, large.height)};
        std::map<std::uint32_t, int> counts;
        for (int y = in.top; y < in.bottom; ++y)
            for (int x = in.left; x < in.right; ++x)
                ++counts[enlarged(x, y)];
        if (counts.empty())
            continue;
        const std::uint32_t background =
            std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
        for (int y = in.top; y < in.bottom; ++y)
            for (int x = in.left; x < in.right; ++x) {
                if (enlarged(x, y) == background)
                    continue;
                for (int dy = -2 * kFactor; dy <= 2 * kFactor; ++dy)
                    for (int dx = -6 * kFactor; dx <= 6 * kFactor; ++dx)
                        if (inside(in, x + dx, y + dy))
                            glyphs[static_cast<std::size_t>((y + dy) * large.width + x + dx)] = true;
            }
    }
    c.marks.assign(large.pixels.size(), false);
    c.bounds = RECT{large.width, large.height, 0, 0};
    for (int y = 0; y < large.height; ++y)
        for (int x = 0; x < large.width; ++x) {
            if (large.at(x, y) == enlarged(x, y) || glyphs[static_cast<std::size_t>(y * large.width + x)])
                continue;
            if (std::any_of(exempt.system.begin(), exempt.system.end(), [&](const RECT& r) { return inside(r, x, y); }))
                continue;
            ++c.differing;
            c.marks[static_cast<std::size_t>(y * large.width + x)] = true;
            c.bounds = RECT{std::min<LONG>(c.bounds.left, x), std::min<LONG>(c.bounds.top, y),
                            std::max<LONG>(c.bounds.right, x + 1), std::max<LONG>(c.bounds.bottom, y + 1)};
        }
    return c;
}

class Drawings : public GameTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_runDpi == 96 || g_runDpi == 192);
        ASSERT_FALSE(folder().empty());
        GameTest::SetUp();
        endSplash();
    }

    // At 96 DPI recorded; at 192 compared with the record.
    void check(const std::string& name, HWND top, const std::vector<std::string>& trueTypeControls = {},
               const std::vector<Rect>& trueTypeGraphic = {})
    {
        SCOPED_TRACE(name);
        ASSERT_NE(top, nullptr);
        HideCaret(nullptr);  // the system's, which blinks
    const Drawing seen = drawingOf(top);
    ShowCaret(nullptr);
        ASSERT_GT(seen.width, 0);
        ASSERT_TRUE(save(seen, pathOf(name, static_cast<int>(g_runDpi))));
        if (g_runDpi == 96)
            return;
        const Drawing small = load(pathOf(name, 96));
        ASSERT_GT(small.width, 0) << "recorded at 96 DPI";
        ASSERT_EQ(seen.width, kFactor * small.width);
        ASSERT_EQ(seen.height, kFactor * small.height);
        const Comparison c = compare(small, seen, exemptOf(top, trueTypeControls, trueTypeGraphic));
        std::printf("[ drawing  ] %s: %d of %d pixels differ\n", name.c_str(), c.differing, seen.width * seen.height);
        if (c.differing > 0) {
            Drawing marked = seen;
            for (std::size_t i = 0; i < marked.pixels.size(); ++i)
                if (c.marks[i])
                    marked.pixels[i] = 0xff0000;  // a colour no window has
            save(marked, pathOf(name + "-differing", 192));
        }
        EXPECT_EQ(c.differing, 0) << "between (" << c.bounds.left << ", " << c.bounds.top << ") and ("
                                  << c.bounds.right << ", " << c.bounds.bottom << "); marked in "
                                  << pathOf(name + "-differing", 192);
    }
    HWND main() const { return driver::form("Form1"); }
};

TEST_F(Drawings, EachWindowIsItsDrawingAt96DpiEnlarged)
{
    check("setup", main());
    chooseItem("rgtype", "Графические");
    check("setup-pictures", main());

    startGame(1, 1, 0);  // dealt by hand: the pictures in order, and "Начать игру"
    check("car-board", main());
    key(Key::F2);  // back to the setup
    ASSERT_TRUE(onSetupScreen());

    startGame(0, 0);
    d->arrange("1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 15 . 14");
    std::vector<std::string> cells;
    for (int k = 1; k <= 16; ++k)
        cells.push_back("b" + std::to_string(k));
    check("classic-board", main(), cells);

    // The box, as the answerer finds it; its answer is "No", which ends the game.
    bool boxSeen = false;
    driver::watchBoxes([&](HWND box) {
        boxSeen = true;
        check("confirmation", box);
    });
    answering(BoxAnswer::Button, [&] { click("b16"); }, "&No");
    driver::watchBoxes(nullptr);
    EXPECT_TRUE(boxSeen);

    d->chooseMenu("&О программе");
    // The title, in Times New Roman, is all that lies above the memo.
    const Rect client = d->place("Form2", "");
    const Rect title{0, 0, client.width, d->place("Form2", "Memo1").top};
    check("about", driver::form("Form2"), {}, {title});
    key(Key::F1);
    check("how-to-play", driver::form("Form3"), {"Memo1"});
}

}  // namespace
}  // namespace test
