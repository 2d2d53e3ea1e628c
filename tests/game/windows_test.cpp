// The splash, and the About and How-to-play windows; where the windows open, and the
// push buttons and labels drawn on their rectangles.
#include "tests/game/game_test.h"

#include <sstream>

namespace test {
namespace {

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.size() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line);
    return lines;
}

class Splash : public GameTest {
protected:
    bool covered(const std::string& name)
    {
        const Rect r = d->place("Form1", name);
        const std::string top = d->controlAt("Form1", r.left + r.width / 2, r.top + r.height / 2);
        return top == "Panel1" || top == "Label2" || top == "Image18";
    }
};

TEST_F(Splash, CoversTheClientAreaSpellsPresentsAndEndsOnTheEleventhTick)
{
    const char* const expected[] = {
        "",  // tick 1: step 0
        "P",
        "P    R",
        "P    R    E",
        "P    R    E    S",
        "P    R    E    S    E",
        "P    R    E    S    E    N",
        "P    R    E    S    E    N    T",
        "P    R    E    S    E    N    T    S",
        "P    R    E    S    E    N    T    S",  // step 9: unchanged
    };
    EXPECT_EQ(d->place("Form1", "Panel1"), (Rect{0, 0, 352, 261}));
    EXPECT_TRUE(covered("BitBtn1"));
    EXPECT_TRUE(covered("rgtype"));
    EXPECT_TRUE(covered("Label1"));
    EXPECT_EQ(d->pixel("Form1", "", 3, 3), 0x000000u);  // black, the logo in the middle
    EXPECT_EQ(d->state("splashstep"), -1);
    for (int tick = 1; tick <= 10; ++tick) {
        d->tick();
        EXPECT_EQ(text("Label2"), expected[tick - 1]) << "tick " << tick;
        EXPECT_TRUE(shown("Panel1")) << "tick " << tick;
    }
    d->setTimerEnabled(true);
    d->tick();
    EXPECT_FALSE(shown("Panel1"));
    EXPECT_FALSE(d->timerEnabled());
    EXPECT_FALSE(covered("BitBtn1"));

    // Shown again later, the window counts on with no further effect.
    d->hide("Form1");
    d->show("Form1");
    EXPECT_TRUE(d->timerEnabled());
    d->setTimerEnabled(false);
    for (int tick = 0; tick < 20; ++tick)
        d->tick();
    EXPECT_FALSE(shown("Panel1"));
    EXPECT_EQ(d->state("splashstep"), 30);
}

// The real timer runs the splash to its end.
TEST_F(Splash, RunsOnItsTimerToTheEleventhTick)
{
    if (const int interval = d->timerInterval(); interval != 0) {
        EXPECT_EQ(interval, 500);  // Win32 keeps its timers' intervals to itself
    }
    d->setTimerEnabled(true);
    for (int waited = 0; shown("Panel1") && waited < 10000; waited += 50)
        d->wait(50);
    EXPECT_FALSE(shown("Panel1"));
    EXPECT_EQ(d->state("splashstep"), 10);
    EXPECT_FALSE(d->timerEnabled());
    EXPECT_EQ(text("Label2"), "P    R    E    S    E    N    T    S");
}

TEST_F(Splash, EnterAndTheMenuWorkUnderThePanel)
{
    key(Key::F2);
    EXPECT_TRUE(shown("Panel1"));
    key(Key::Enter);  // the covered OK button has the focus
    EXPECT_FALSE(shown("BitBtn1"));
    EXPECT_TRUE(shown("button1"));
    EXPECT_TRUE(covered("button1"));
}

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
    struct Case {
        const char* form;
        const char* caption;
        int width;
        int height;
    };
    const Case cases[] = {
        {"Form2", "О программе", 242, 177},
        {"Form3", "Как играть", 297, 260},
    };
    d->chooseMenu("&О программе");
    key(Key::F1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        ASSERT_TRUE(d->exists(c.form, ""));
        EXPECT_TRUE(d->shown(c.form, ""));
        EXPECT_EQ(d->text(c.form, ""), c.caption);
        const Rect client = d->place(c.form, "");
        EXPECT_EQ(client.width, c.width);
        EXPECT_EQ(client.height, c.height);
        EXPECT_FALSE(d->hasCloseButton(c.form));
        EXPECT_EQ(d->pixel(c.form, "", 1, 1), 0x000000u);  // black
    }
    EXPECT_EQ(d->activeForm(), "Form3");
    EXPECT_EQ(text("Label1"), kSetup);  // the game goes on beside them
}

TEST_F(InfoWindows, OkHidesAndTheWindowReopensWhereItWasWithTheFocusOnOk)
{
    d->show("Form3");
    EXPECT_EQ(d->focus(), "Form3.Memo1");
    d->moveBy("Form3", 30, 20);
    const Rect left = d->frame("Form3");
    d->click("Form3", "Button1");
    EXPECT_FALSE(d->shown("Form3", ""));
    key(Key::F1);
    EXPECT_TRUE(d->shown("Form3", ""));
    EXPECT_EQ(d->frame("Form3").left, left.left);
    EXPECT_EQ(d->frame("Form3").top, left.top);
    EXPECT_EQ(d->focus(), "Form3.Button1");
    key(Key::Enter);  // Enter on the focused OK
    EXPECT_FALSE(d->shown("Form3", ""));
}

TEST_F(InfoWindows, HowToPlayTextAndTypedTextStays)
{
    d->show("Form3");
    const std::vector<std::string> lines = linesOf(d->text("Form3", "Memo1"));
    ASSERT_EQ(lines.size(), 37u);
    EXPECT_EQ(lines[0], "Вы что? В Сдвигайки играть не умеете? ;)");
    EXPECT_EQ(lines[5], "\"прикручивание\" своего рисунка к ");
    for (int i : {14, 16, 18})
        EXPECT_EQ(lines[i], std::string(65, '-'));
    for (int i : {20, 22})
        EXPECT_EQ(lines[i], std::string(65, '-') + ' ');
    EXPECT_NE(lines[9].find("Х"), std::string::npos);  // 200Х200 with the Cyrillic Kha
    EXPECT_EQ(lines[9].find('X'), std::string::npos);
    EXPECT_EQ(lines[36], "Пользуйтесь!");

    ASSERT_EQ(d->focus(), "Form3.Memo1");
    d->type("abc");
    key(Key::Enter);  // the memo keeps Enter: a new line, the window stays
    EXPECT_TRUE(d->shown("Form3", ""));
    d->click("Form3", "Button1");
    d->show("Form3");
    const std::vector<std::string> typed = linesOf(d->text("Form3", "Memo1"));
    ASSERT_EQ(typed.size(), 38u);
    EXPECT_EQ(typed[0], "abc");
    EXPECT_EQ(typed[1], "Вы что? В Сдвигайки играть не умеете? ;)");
}

TEST_F(InfoWindows, AboutMemoIsReadOnly)
{
    d->show("Form2");
    const std::string before = d->text("Form2", "Memo1");
    const std::vector<std::string> lines = linesOf(before);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "Разработчик:");
    EXPECT_EQ(lines[3], "Отзывы присылайте по адресам:");
    ASSERT_EQ(d->focus(), "Form2.Memo1");
    d->type("abc");
    EXPECT_EQ(d->text("Form2", "Memo1"), before);
}

// Every line in view, none wrapped, in the classic system font. The Windows build ships
// that face and loads it itself; elsewhere it comes from the system (Debian's fonts-wine).
TEST_F(InfoWindows, AboutMemoShowsItsSixLinesWhole)
{
    d->show("Form2");
    const Font font = d->font("Form2", "Memo1");
    if (d->backEnd() == "win32")
        EXPECT_EQ(font.family, "MS Sans Serif");
    else if (font.family != "MS Sans Serif")
        GTEST_SKIP() << "the memo is drawn in " << font.family
                     << ", not in the classic system font (Debian's fonts-wine)";
    EXPECT_EQ(linesOf(d->text("Form2", "Memo1")).size(), 6u);
    EXPECT_EQ(d->linesInView("Form2", "Memo1"), 6);
}

// Centred by the frame on the first show; the taskbar's text is the program's title.
TEST_F(InfoWindows, OpenWithTheirFramesCentredAndTheProgramsIconName)
{
    d->show("Form2");
    d->show("Form3");
    const Rect area = d->workArea();
    for (const char* name : {"Form1", "Form2", "Form3"}) {
        SCOPED_TRACE(name);
        const Rect frame = d->frame(name);
        EXPECT_EQ(frame.left, area.left + (area.width - frame.width) / 2);
        EXPECT_EQ(frame.top, area.top + (area.height - frame.height) / 2);
        EXPECT_EQ(d->iconText(name), "Sdvigayki");
    }
    EXPECT_EQ(d->text("Form1", ""), "Сдвигайки");
}

TEST_F(InfoWindows, MenuShortcutsWorkWhileOneIsActive)
{
    d->show("Form3");
    ASSERT_EQ(d->activeForm(), "Form3");
    key(Key::F3);
    EXPECT_EQ(d->state("game.soundon"), 0);
    key(Key::F10);
    EXPECT_FALSE(d->shown("Form1", ""));
}

// Each push button's bevel, or the default one's frame, lies on the edge of its rectangle.
class PushButtons : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        endSplash();
    }
    struct Button {
        std::string name;
        Rect place;
        bool framed;  // the default frame
    };
    void expectOnTheirRectangles(const std::string& form, const std::vector<Button>& buttons)
    {
        const std::uint32_t light = 0xffffff;
        const std::uint32_t black = 0x000000;  // the windows' colour
        // The dark edge is the system's darkest shadow: 0x404040 in the classic scheme,
        // a lighter grey in others (Wine's, for one).
        auto isBevel = [](std::uint32_t seen, std::uint32_t bevel) {
            if (bevel == 0xffffff)
                return seen == bevel;
            const std::uint32_t r = seen >> 16, g = (seen >> 8) & 0xff, b = seen & 0xff;
            return r == g && g == b && r >= 0x20 && r < 0x80;
        };
        // The default frame: black where the program draws it, the system's frame colour
        // where the system draws the button (Win32's own push buttons), a grey that is
        // neither bevel.
        auto isFrame = [](std::uint32_t seen) {
            const std::uint32_t r = seen >> 16, g = (seen >> 8) & 0xff, b = seen & 0xff;
            return r == g && g == b && (r < 0x20 || (r >= 0x80 && r < 0xc0));
        };
        for (const Button& b : buttons) {
            SCOPED_TRACE(b.name);
            ASSERT_TRUE(d->shown(form, b.name));
            const Rect& r = b.place;
            EXPECT_EQ(d->place(form, b.name), r);
            auto at = [&](int x, int y) { return d->pixel(form, "", x, y); };
            struct Edge {
                int x, y;    // on the edge
                int dx, dy;  // one step inwards
                std::uint32_t bevel;  // light, or 0 for the dark edge
            };
            const int cx = r.left + r.width / 2;
            const int cy = r.top + r.height / 2;
            const Edge edges[] = {
                {r.left, cy, 1, 0, light},
                {cx, r.top, 0, 1, light},
                {r.right() - 1, cy, -1, 0, 0},
                {cx, r.bottom() - 1, 0, -1, 0},
            };
            for (const Edge& e : edges) {
                if (b.framed) {
                    EXPECT_PRED1(isFrame, at(e.x, e.y)) << e.x << ", " << e.y;
                    EXPECT_PRED2(isBevel, at(e.x + e.dx, e.y + e.dy), e.bevel) << e.x << ", " << e.y;
                } else {
                    EXPECT_PRED2(isBevel, at(e.x, e.y), e.bevel) << e.x << ", " << e.y;
                    EXPECT_EQ(at(e.x - e.dx, e.y - e.dy), black) << e.x << ", " << e.y;
                }
            }
        }
    }
};

TEST_F(PushButtons, AreDrawnOnTheirTableRectanglesWithTheDefaultFrameWhereTheFocusIs)
{
    expectOnTheirRectangles("Form1", {{"BitBtn1", {143, 196, 64, 24}, true}});
    startGame(0, 1);
    std::vector<Button> board{{"Button2", {250, 165, 75, 26}, false}};
    for (int k = 1; k <= 15; ++k)
        board.push_back({numbered("b", k), {15 + 52 * ((k - 1) % 4), 15 + 52 * ((k - 1) / 4), 50, 50}, false});
    expectOnTheirRectangles("Form1", board);
    click("b1");  // focused, the cell has the default frame
    expectOnTheirRectangles("Form1", {{"b1", {15, 15, 50, 50}, true}, {"b2", {67, 15, 50, 50}, false}});
    click("Button2");
    expectOnTheirRectangles("Form1", {{"button1", {250, 165, 75, 26}, false}, {"b1", {15, 15, 50, 50}, false}});

    d->show("Form2");
    expectOnTheirRectangles("Form2", {{"button1", {91, 143, 61, 24}, false}});
    d->show("Form3");
    expectOnTheirRectangles("Form3", {{"Button1", {111, 227, 75, 25}, false}});
}

// A centred label's text lies in the middle of its rectangle.
TEST_F(PushButtons, CentredLabelsDrawTheirTextInTheMiddle)
{
    for (const char* state : {"setup", "solved"}) {
        SCOPED_TRACE(state);
        if (std::string(state) == "solved") {
            startGame(0, 0);
            d->arrange("1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 14 . 15");
            click("b16");
            ASSERT_EQ(text("Label1"), kSolved);
        }
        const Rect label = d->place("Form1", "Label1");
        const Rect ink = d->inkBounds("Form1", "Label1");
        ASSERT_GT(ink.width, 0);
        EXPECT_LE(std::abs(ink.left - (label.width - ink.right())), 3)
            << "text from " << ink.left << " to " << ink.right() << " in " << label.width;
    }
}

}  // namespace
}  // namespace test
