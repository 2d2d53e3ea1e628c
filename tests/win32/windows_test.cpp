// The splash, and the About and How-to-play windows of the Windows game.
#include "tests/win32/game_fixture.h"

namespace test {
namespace {

// Tests that start with the splash still up and its timer stopped, so that they decide when a tick
// comes. A test that needs real ticks turns the timer on again.
class Splash : public GameTest {
protected:
    void SetUp() override
    {
        // The base comes first because form1 has to exist before its timer can be stopped.
        GameTest::SetUp();
        form1->Timer1->setEnabled(false);  // the test ticks it
    }
    bool covered(const std::string& name) const
    {
        const RECT r = place(name);
        HWND top = driver::windowAt(main, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        // The hit may land on something lying on the panel, such as its label, so the panel's
        // descendants count as the panel.
        return top == window("Panel1") || IsChild(window("Panel1"), top);
    }
};

TEST_F(Splash, CoversTheClientAreaSpellsPresentsAndEndsOnTheEleventhTick)
{
    RECT panel;
    GetWindowRect(window("Panel1"), &panel);
    // In the main window's client coordinates, a left and top of 0 mean that the panel starts
    // exactly at the client corner.
    MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&panel), 2);
    EXPECT_EQ(panel.left, 0);
    EXPECT_EQ(panel.top, 0);
    EXPECT_EQ(panel.right, 352);
    EXPECT_EQ(panel.bottom, 261);
    EXPECT_TRUE(covered("BitBtn1"));
    EXPECT_TRUE(covered("rgtype"));
    EXPECT_EQ(driver::pixel(main, 3, 3), 0x000000u);  // black, the logo in the middle

    // With the timer off, these direct calls are the only ticks, so the panel is checked after
    // each of exactly ten.
    for (int tick = 1; tick <= 10; ++tick) {
        form1->Timer1Timer();
        EXPECT_TRUE(shown("Panel1")) << "tick " << tick;
    }
    EXPECT_EQ(text("Label2"), "P    R    E    S    E    N    T    S");
    // The timer has to be running before the last tick, or finding it stopped afterwards would not
    // show that the tick stopped it.
    form1->Timer1->setEnabled(true);
    form1->Timer1Timer();
    EXPECT_FALSE(shown("Panel1"));
    EXPECT_FALSE(form1->Timer1->enabled());
    EXPECT_FALSE(covered("BitBtn1"));
}

TEST_F(Splash, EnterAndTheMenuWorkUnderThePanel)
{
    key(VK_F2);
    EXPECT_TRUE(shown("Panel1"));
    key(VK_RETURN);  // the covered OK button has the focus
    // Enter has left the setup screen although the splash is still up: the OK button is gone and
    // button1 is shown, with the panel still over it.
    EXPECT_FALSE(shown("BitBtn1"));
    EXPECT_TRUE(shown("button1"));
    EXPECT_TRUE(covered("button1"));
}

TEST_F(Splash, TheTimerTicksByItself)
{
    form1->Timer1->setEnabled(true);
    // No handler is called here, so splashstep can move only through timer messages handled while
    // pumping. The wait gives up after three seconds.
    EXPECT_TRUE(driver::pumpUntil([&] { return form1->splashstep >= 1; }, std::chrono::seconds(3)));
    EXPECT_EQ(text("Label2"), "P");
}

// Ends the splash first, so these tests begin on the setup screen with nothing over it.
class InfoWindows : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        endSplash();
    }
};

TEST_F(InfoWindows, OpenFromTheHelpMenuAndF1WithTheirLook)
{
    // The width and height are those of the client area, without caption and borders.
    struct Case {
        const char* form;
        const char* caption;
        LONG width;
        LONG height;
    };
    const Case cases[] = {
        {"Form2", "О программе", 242, 177},
        {"Form3", "Как играть", 297, 260},
    };
    ASSERT_TRUE(menu("&О программе"));
    // Opened second, Form3 has to be the active window below, while Form2 stays visible beside it.
    key(VK_F1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        HWND info = driver::form(c.form);
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(IsWindowVisible(info));
        EXPECT_EQ(driver::textOf(info), c.caption);
        RECT client;
        GetClientRect(info, &client);
        EXPECT_EQ(client.right, c.width);
        EXPECT_EQ(client.bottom, c.height);
        EXPECT_FALSE(GetWindowLongPtrW(info, GWL_STYLE) & WS_SYSMENU);  // no close button
        EXPECT_EQ(driver::pixel(info, 1, 1), 0x000000u);
    }
    EXPECT_EQ(GetActiveWindow(), driver::form("Form3"));
    EXPECT_EQ(text("Label1"), "Выберите тип игры и нажмите ОК");  // the game goes on beside them
}

TEST_F(InfoWindows, OkHidesAndTheWindowReopensWhereItWasWithTheFocusOnOk)
{
    form3->show();
    HWND info = driver::form("Form3");
    // On the first showing the memo has the focus; after the click on OK the reopened window keeps
    // it on the button.
    EXPECT_EQ(GetFocus(), driver::control(info, "Memo1"));
    RECT first;
    GetWindowRect(info, &first);
    // The flags make the call ignore the zero size and the null window, so it only moves the form
    // by 30 and 20 pixels.
    SetWindowPos(info, nullptr, first.left + 30, first.top + 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    driver::click(driver::control(info, "Button1"));
    EXPECT_FALSE(IsWindowVisible(info));
    key(VK_F1);
    EXPECT_TRUE(IsWindowVisible(info));
    RECT again;
    GetWindowRect(info, &again);
    EXPECT_EQ(again.left, first.left + 30);
    EXPECT_EQ(again.top, first.top + 20);
    EXPECT_EQ(GetFocus(), driver::control(info, "Button1"));
    driver::key(VK_RETURN);  // Enter on the focused OK
    EXPECT_FALSE(IsWindowVisible(info));
}

TEST_F(InfoWindows, TypedTextStaysInHowToPlayAndTheAboutMemoCannotBeEdited)
{
    form3->show();
    ASSERT_EQ(GetFocus(), driver::control(driver::form("Form3"), "Memo1"));
    driver::type("abc");
    driver::key(VK_RETURN);  // the memo keeps Enter: a new line, the window stays
    EXPECT_TRUE(form3->visible());
    // Hiding and showing the window again proves that the typed text outlives the closing.
    form3->Button1Click();
    form3->show();
    const std::vector<std::string> lines = form3->Memo1->lines();
    ASSERT_EQ(lines.size(), 38u);
    // The text went in at the start of the memo and Enter ended its line, so the old first line is
    // now the second.
    EXPECT_EQ(lines[0], "abc");
    EXPECT_EQ(lines[1], "Вы что? В Сдвигайки играть не умеете? ;)");

    form2->show();
    const std::vector<std::string> before = form2->Memo1->lines();
    ASSERT_EQ(before.size(), 6u);
    // Unless the memo has the focus, unchanged text would prove nothing, as the typing would have
    // gone elsewhere.
    ASSERT_EQ(GetFocus(), driver::control(driver::form("Form2"), "Memo1"));
    driver::type("abc");
    EXPECT_EQ(form2->Memo1->lines(), before);
}

// Six lines, none wrapped, the last one's whole height inside the memo, in the classic
// face the program loads from its own folder, whatever fonts the system has.
TEST_F(InfoWindows, AboutMemoShowsItsSixLinesWhole)
{
    form2->show();
    HWND memo = driver::control(driver::form("Form2"), "Memo1");
    ASSERT_NE(memo, nullptr);
    HDC dc = GetDC(memo);
    // A fresh DC holds the system's default font, so the memo's own is selected before measuring.
    // The font stays the memo's and is not deleted here.
    const HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(memo, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    wchar_t face[LF_FACESIZE] = {};
    // This gives the face the system really chose, so a substitute for a missing font would show
    // up.
    GetTextFaceW(dc, LF_FACESIZE, face);
    SelectObject(dc, previous);
    ReleaseDC(memo, dc);
    EXPECT_EQ(std::wstring(face), L"MS Sans Serif");
    EXPECT_EQ(metrics.tmCharSet, RUSSIAN_CHARSET);

    // The edit control counts lines as displayed, so a wrapped line would make more than six.
    EXPECT_EQ(SendMessageW(memo, EM_GETLINECOUNT, 0, 0), 6);
    EXPECT_EQ(SendMessageW(memo, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    RECT client{};
    GetClientRect(memo, &client);
    // Lines count from 0, so 5 is the sixth; the result is the index of its first character.
    const auto lastLine = static_cast<WPARAM>(SendMessageW(memo, EM_LINEINDEX, 5, 0));
    const LRESULT at = SendMessageW(memo, EM_POSFROMCHAR, lastLine, 0);
    // The high word is y, signed because a line scrolled off the top is negative. With y at 65 and
    // a height of 13, the client area must reach at least 78.
    EXPECT_LE(static_cast<short>(HIWORD(at)) + metrics.tmHeight, client.bottom) << "line height " << metrics.tmHeight;
}

TEST_F(InfoWindows, MenuShortcutsWorkWhileOneIsActive)
{
    form3->show();
    // The key goes to the memo in Form3, yet the main game's sound setting has to change.
    driver::keyOn(driver::control(driver::form("Form3"), "Memo1"), VK_F3);
    EXPECT_EQ(form1->game.soundon, 0);
    driver::keyOn(driver::control(driver::form("Form3"), "Memo1"), VK_F10);
    EXPECT_FALSE(IsWindowVisible(main));
}

}  // namespace
}  // namespace test
