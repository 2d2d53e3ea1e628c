// A click that follows another on the same control within the double-click time is one
// more click. The system reports it to buttons and radio items as a double click, and to
// the OK kind (drawn by the program) and radio items as that alone; whatever it reports,
// the control acts on it. Played through the game-level driver, the second click given
// as the system gives it.
#include <functional>

#include "tests/game/game_test.h"
#include "tests/win32/driver.h"

namespace test {
namespace {

class SecondClick : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        endSplash();
    }
};

HWND controlOf(const char* form, const char* name)
{
    return driver::control(driver::form(form), name);
}

TEST_F(SecondClick, CountsOnEveryControlThatTakesClicks)
{
    struct Case {
        const char* what;
        std::function<HWND()> prepare;   // to the first click's control
        std::function<void()> between;   // not a click: the second one still follows the first
        std::function<bool()> clicked;   // the click's effect is seen
    };
    const std::string upper = "1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 14 15 .";
    const Case cases[] = {
        {"the setup's OK, then F2",
         [&] { return controlOf("Form1", "BitBtn1"); },
         [&] { key(Key::F2); },
         [&] { return !onSetupScreen() && shown("button1"); }},
        {"Новая игра, then Enter",
         [&] {
             startGame(0, 0);
             return controlOf("Form1", "button1");
         },
         [&] { key(Key::Enter); },
         [&] { return onSetupScreen(); }},
        {"a tile, set back",
         [&] {
             startGame(0, 0);
             d->arrange(upper);
             return controlOf("Form1", "b12");
         },
         [&] { d->arrange(upper); },
         [&] { return text("b16") == "12" && !shown("b12"); }},
        {"a radio item, then Up",
         [&] { return FindWindowExW(controlOf("Form1", "rgtype"), nullptr, L"Button", L"Графические"); },
         [&] { key(Key::Up); },
         [&] { return enabled("rgbmp"); }},
        {"How to play's OK, then F1",
         [&] {
             key(Key::F1);
             return controlOf("Form3", "Button1");
         },
         [&] { key(Key::F1); },
         [&] { return !d->shown("Form3", ""); }},
        {"About's OK, opened again",
         [&] {
             d->chooseMenu("&О программе");
             return controlOf("Form2", "button1");
         },
         [&] { d->chooseMenu("&О программе"); },
         [&] { return !d->shown("Form2", ""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND control = c.prepare();
        ASSERT_NE(control, nullptr);
        driver::click(control);
        EXPECT_TRUE(c.clicked()) << "the first click";
        c.between();
        ASSERT_FALSE(c.clicked());
        driver::secondClick(control);
        EXPECT_TRUE(c.clicked()) << "the second click";
        key(Key::F2);  // back to the setup screen for the next case
    }
}

}  // namespace
}  // namespace test
