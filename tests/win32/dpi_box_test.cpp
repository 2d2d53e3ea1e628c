// The confirmation box at DPIs that are no whole multiple of 96, where the classic face's
// strike is not its 96-DPI one scaled: the program runs itself at the DPI given it
// (dpi_test_main.cpp, --dpi=N).
#include "tests/game/game_test.h"
#include "tests/win32/dpi_drawings.h"
#include "tests/win32/driver.h"

#include <algorithm>
#include <string>

namespace test {
namespace {

RECT placeIn(HWND box, HWND control)
{
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

class BoxAtDpi : public GameTest {
protected:
    void SetUp() override
    {
        ASSERT_NE(g_runDpi, 0u) << "run with --dpi=N";
        GameTest::SetUp();
        endSplash();
    }
};

// Every line of the question shows whole: the text, wrapped in the control's own font at
// its width as the control wraps it, needs no more than the control's height, keeps the
// lines it has (none wraps), and the control lies in the box above its buttons.
TEST_F(BoxAtDpi, TheQuestionShowsEveryLineWhole)
{
    HDC screen = GetDC(nullptr);
    const UINT dpi = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
    ASSERT_EQ(dpi, g_runDpi);

    startGame(0, 0);
    d->arrange("1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 15 . 14");
    bool boxSeen = false;
    driver::watchBoxes([&](HWND box) {
        HWND text = GetDlgItem(box, 0xffff);
        if (text == nullptr)
            return;
        boxSeen = true;
        std::wstring question(static_cast<std::size_t>(GetWindowTextLengthW(text)) + 1, L'\0');
        question.resize(static_cast<std::size_t>(GetWindowTextW(text, question.data(), static_cast<int>(question.size()))));
        RECT client{};
        GetClientRect(text, &client);
        HDC dc = GetDC(text);
        const HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(text, WM_GETFONT, 0, 0)));
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        RECT needed{0, 0, client.right, 0};
        DrawTextW(dc, question.c_str(), -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
        SelectObject(dc, previous);
        ReleaseDC(text, dc);

        const int lines = 1 + static_cast<int>(std::count(question.begin(), question.end(), L'\n'));
        EXPECT_GE(lines, 2) << "the question is its own line";
        EXPECT_LE(needed.bottom, client.bottom) << "a line is cut off";
        EXPECT_LE(needed.right, client.right);
        EXPECT_EQ(needed.bottom, lines * metrics.tmHeight) << "a line wraps";

        RECT boxClient{};
        GetClientRect(box, &boxClient);
        const RECT place = placeIn(box, text);
        const RECT yes = placeIn(box, GetDlgItem(box, IDYES));
        EXPECT_GE(place.left, 0);
        EXPECT_GE(place.top, 0);
        EXPECT_LE(place.right, boxClient.right);
        EXPECT_LE(place.bottom, yes.top);
        EXPECT_LE(yes.bottom, boxClient.bottom);
        EXPECT_LE(placeIn(box, GetDlgItem(box, IDNO)).right, boxClient.right);
    });
    answering(BoxAnswer::Button, [&] { click("b16"); }, "&No");
    driver::watchBoxes(nullptr);
    EXPECT_TRUE(boxSeen);
}

}  // namespace
}  // namespace test
