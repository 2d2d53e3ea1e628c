// The platform's promises to the game, written once and played on every back end through
// its probe (tests/contract/probe.h), on the small forms of tests/contract/fixtures.cpp.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/contract/fixtures.h"
#include "tests/contract/probe.h"

namespace test {

namespace {

constexpr std::uint32_t kRed = 0xff0000;

class Contract : public ::testing::Test {
protected:
    void SetUp() override { d = makeProbe(); }
    void TearDown() override
    {
        d->close();
        d.reset();
    }
    void reopen(const std::string& fixture)
    {
        d->close();
        d->open(fixture);
    }
    std::uint32_t pixelAt(const std::string& form, int x, int y)
    {
        const std::vector<std::uint32_t> all = d->pixels(form, "");
        const Rect client = d->place(form, "");
        return all.at(static_cast<std::size_t>(y * client.width + x));
    }
    template <class Action>
    std::vector<Box> answering(BoxAnswer answer, Action action, const std::string& button = {})
    {
        d->boxes();
        d->answerBoxes(answer, button);
        action();
        d->answerBoxes(BoxAnswer::Enter);
        return d->boxes();
    }

    std::unique_ptr<Probe> d;
};

// --- The default button and Enter -----------------------------------------------------

using DefaultButton = Contract;

TEST_F(DefaultButton, TheFirstShownControlInTabOrderTakesTheFocus)
{
    d->open("enter");
    EXPECT_EQ(d->focus(), "EnterForm.OK");  // "Hidden" comes first, but is hidden
}

// Enter presses the default button, unless another push button has the focus (which takes
// it) or the memo has (which keeps it, also when read-only); never with Ctrl or Alt held,
// and not while the default button is hidden.
TEST_F(DefaultButton, EnterPressesItUnlessAnotherPushButtonOrTheMemoTakesIt)
{
    const struct Case {
        const char* name;
        const char* before;  // a step of the program's first, or ""
        const char* focus;
        int modifiers;
        int ok;
        int other;
        const char* lines;  // the memo's afterwards
    } cases[] = {
        {"on a radio item", "", "Group#0", kNoModifier, 1, 0, "line"},
        {"on the other button", "", "Other", kNoModifier, 0, 1, "line"},
        {"on the memo", "", "Memo", kNoModifier, 0, 0, "|line"},
        {"on the read-only memo", "read-only", "Memo", kNoModifier, 0, 0, "line"},
        {"with Ctrl on a radio item", "", "Group#0", kControl, 0, 0, "line"},
        {"with Alt on a radio item", "", "Group#0", kAlt, 0, 0, "line"},
        {"with Ctrl on the other button", "", "Other", kControl, 0, 0, "line"},
        {"with Ctrl on the default button", "", "OK", kControl, 0, 0, "line"},
        {"with Alt on the other button", "", "Other", kAlt, 0, 0, "line"},
        {"while the default is hidden", "hide OK", "Group#1", kNoModifier, 0, 0, "line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reopen("enter");
        if (*c.before)
            d->act(c.before);
        d->focusOn("EnterForm", c.focus);
        d->key(Key::Enter, c.modifiers);
        EXPECT_EQ(d->count("OK"), c.ok);
        EXPECT_EQ(d->count("Other"), c.other);
        EXPECT_EQ(d->act("lines"), c.lines);
    }
}

TEST_F(DefaultButton, SpaceOrAMouseClickPressTheFocusedButton)
{
    d->open("enter");
    d->key(Key::Space);
    EXPECT_EQ(d->count("OK"), 1);
    d->click("EnterForm", "Other");
    EXPECT_EQ(d->count("Other"), 1);
    EXPECT_EQ(d->focus(), "EnterForm.Other");
}

// Hiding the focused button leaves the focus with the form, not with the next button; Tab
// from the form starts at either end of the tab order, and walks it round.
TEST_F(DefaultButton, HidingTheFocusedButtonLeavesTheFocusWithTheFormThenTabWalksRound)
{
    d->open("enter");
    d->act("hide OK");
    EXPECT_EQ(d->focus(), "EnterForm");
    d->key(Key::Enter);
    EXPECT_EQ(d->count("OK") + d->count("Other"), 0);
    d->key(Key::Tab, kShift);
    EXPECT_EQ(d->focus(), "EnterForm.Memo");  // the last one
    const char* const walk[] = {"EnterForm.Other", "EnterForm.Group", "EnterForm.Memo", "EnterForm.Other"};
    for (const char* next : walk) {
        d->key(Key::Tab);
        EXPECT_EQ(d->focus(), next);
    }
    d->act("show Hidden");
    d->act("hide Other");  // it had the focus
    d->key(Key::Tab);
    EXPECT_EQ(d->focus(), "EnterForm.Hidden");  // the first one
}

TEST_F(DefaultButton, TheFocusReturnsToItsControlWhenTheFormIsShownAgain)
{
    d->open("enter");
    d->click("EnterForm", "Other");
    d->act("reshow");
    EXPECT_EQ(d->focus(), "EnterForm.Other");
}

// --- The memo ---------------------------------------------------------------------------

TEST(Memo, ItsLinesReadBackAsTypedAndAsMade)
{
    auto d = makeProbe();
    d->open("enter");
    EXPECT_EQ(d->act("lines"), "line");
    d->focusOn("EnterForm", "Memo");
    d->key(Key::Enter);
    d->key(Key::Enter);
    EXPECT_EQ(d->act("lines"), "||line");
    d->close();
}

// --- Radio groups ------------------------------------------------------------------------

using RadioGroup = Contract;

// The group's event comes only when the player changes the choice, by the mouse or by the
// arrows (which go round); the program's own change raises none, and a disabled group keeps it.
TEST_F(RadioGroup, ItsEventComesOnlyWhenThePlayerChangesTheChoice)
{
    d->open("enter");
    d->click("EnterForm", "Group#2");
    EXPECT_EQ(d->act("index"), "2");
    EXPECT_EQ(d->count("Group"), 1);
    d->click("EnterForm", "Group#2");  // already chosen
    d->act("choose 1");                // the program's own
    EXPECT_EQ(d->count("Group"), 1);
    EXPECT_EQ(d->act("index"), "1");

    d->focusOn("EnterForm", "Group#1");
    d->key(Key::Down);
    EXPECT_EQ(d->act("index"), "2");
    EXPECT_EQ(d->focus(), "EnterForm.Group");
    d->key(Key::Down);
    EXPECT_EQ(d->act("index"), "0");  // round to the first
    d->key(Key::Up);
    EXPECT_EQ(d->act("index"), "2");  // and back round to the last
    EXPECT_EQ(d->count("Group"), 4);

    d->act("disable Group");
    d->click("EnterForm", "Group#1");
    EXPECT_EQ(d->act("index"), "2");
    EXPECT_EQ(d->count("Group"), 4);
}

// --- Stacking, picture boxes and presses --------------------------------------------------

TEST_F(Contract, WindowedControlsLieAboveGraphicOnesWhateverTheCreationOrder)
{
    d->open("capture");
    EXPECT_NE(pixelAt("StackForm", 35, 35), kRed);   // the button's face
    EXPECT_NE(pixelAt("StackForm", 120, 60), kRed);  // inside the group, between its items
    EXPECT_NE(pixelAt("StackForm", 165, 85), kRed);
    EXPECT_EQ(pixelAt("StackForm", 65, 5), kRed);    // the picture where nothing covers it
    EXPECT_EQ(pixelAt("StackForm", 190, 110), kRed);

    d->clickAt("StackForm", 35, 35);
    d->clickAt("StackForm", 120, 60);
    EXPECT_EQ(d->count("Button"), 1);
    EXPECT_EQ(d->count("ImageA") + d->count("ImageB"), 0);
    d->clickAt("StackForm", 190, 110);
    EXPECT_EQ(d->count("ImageB"), 1);
}

using PictureBox = Contract;

TEST_F(PictureBox, AClickReachesItOnlyWhileShownAndAFailedLoadKeepsThePicture)
{
    d->open("capture");
    d->click("StackForm", "Image");
    EXPECT_EQ(d->count("Image"), 1);
    d->act("hide");
    d->clickAt("StackForm", 230, 30);
    EXPECT_EQ(d->count("Image"), 1);
    d->act("show");
    EXPECT_EQ(d->act("load no such picture.bmp"), "Cannot open file no such picture.bmp");
    EXPECT_EQ(pixelAt("StackForm", 230, 30), 0x0000ffu);
}

// A press whose capture another window takes (a box that opens and closes, say) is no
// longer a press: the release over the control clicks nothing; the next click does.
TEST_F(Contract, ACaptureTakenAwayMidPressDisarmsIt)
{
    for (const char* control : {"Image", "Button"}) {
        SCOPED_TRACE(control);
        reopen("capture");
        d->pressLosingCapture("StackForm", control);
        EXPECT_EQ(d->count(control), 0);
        d->click("StackForm", control);
        EXPECT_EQ(d->count(control), 1);
    }
}

// --- Labels and pictures on the screen -----------------------------------------------------

TEST_F(Contract, ALabelIsItsTextInItsColourCentredOrSizedToIt)
{
    d->open("label");
    const Rect client = d->place("LabelForm", "");
    const std::vector<std::uint32_t> shot = d->pixels("LabelForm", "");
    auto limeColumns = [&](int top, int bottom) {
        std::pair<int, int> columns{client.width, -1};
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < client.width; ++x)
                if (shot[static_cast<std::size_t>(y * client.width + x)] == 0x00ff00) {
                    columns.first = std::min(columns.first, x);
                    columns.second = std::max(columns.second, x);
                }
        return columns;
    };
    const auto [left, right] = limeColumns(20, 40);
    ASSERT_GE(right, 0) << "no lime text";
    EXPECT_NEAR((left + right) / 2.0, 100.0, 2.0);
    EXPECT_EQ(shot[22 * static_cast<std::size_t>(client.width) + 2], 0x000000u);  // on the form's black
    EXPECT_GT(limeColumns(60, 80).second, 60);  // not cut to the 5 pixels it was made with
}

// A picture is drawn pixel for pixel, and on a screen of twice the pixels each of its
// pixels is a square of four: never smoothed, whatever the painter would do.
TEST_F(Contract, APictureOnAScreenOfTwiceThePixelsIsItsPixelsDoubled)
{
    d->open("picture");
    const std::vector<std::uint32_t> one = d->pixels("PictureForm", "Pattern", 1);
    const std::vector<std::uint32_t> two = d->pixels("PictureForm", "Pattern", 2);
    if (!one.empty()) {
        ASSERT_EQ(one.size(), std::size_t{kPatternSize * kPatternSize});
        int wrong = 0;
        for (int y = 0; y < kPatternSize; ++y)
            for (int x = 0; x < kPatternSize; ++x)
                wrong += one[static_cast<std::size_t>(y * kPatternSize + x)] != patternPixel(x, y);
        EXPECT_EQ(wrong, 0) << "at 96 DPI";
    }
    // The Windows build draws at the DPI it starts with: win32_contract_192 runs this row again at 192.
    if (two.empty())
        GTEST_SKIP() << "this screen shows no scale of 2 (the 192 DPI run checks it)";
    ASSERT_EQ(two.size(), std::size_t{4 * kPatternSize * kPatternSize});
    int wrong = 0;
    for (int y = 0; y < 2 * kPatternSize; ++y)
        for (int x = 0; x < 2 * kPatternSize; ++x)
            wrong += two[static_cast<std::size_t>(y * 2 * kPatternSize + x)] != patternPixel(x / 2, y / 2);
    EXPECT_EQ(wrong, 0) << "at scale 2";
}

// --- Boxes -----------------------------------------------------------------------------------

using ConfirmBox = Contract;

TEST_F(ConfirmBox, YesNoEnterEscAndTheTitleBarGiveTheirCodes)
{
    const struct Case {
        const char* how;
        BoxAnswer answer;
        const char* button;
        const char* result;
    } cases[] = {
        {"Yes", BoxAnswer::Button, "&Yes", "6"},       {"No", BoxAnswer::Button, "&No", "7"},
        {"Enter", BoxAnswer::Enter, "", "6"},          {"Esc", BoxAnswer::Escape, "", "7"},
        {"title bar", BoxAnswer::TitleBarClose, "", "2"},
    };
    d->open("boxes");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        std::string result;
        const auto boxes =
            answering(c.answer, [&] { result = d->act("confirm Хотите продолжить игру?"); }, c.button);
        EXPECT_EQ(result, c.result);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, "Confirm");
        EXPECT_EQ(boxes[0].text, "Хотите продолжить игру?");
        EXPECT_EQ(boxes[0].icon, "question");
    }
}

using ErrorReport = Contract;

// The handler stops at the error; the report is a stop box with the program's title and the
// message with its full stop, and no exception leaves a handler for the system's loop.
TEST_F(ErrorReport, IsTheStopBoxWithTheTitleAndTheFullStop)
{
    d->open("boxes");
    std::string after;
    auto boxes = answering(BoxAnswer::Enter, [&] { after = d->act("report Cannot open file car7.bmp"); });
    EXPECT_EQ(after, "stopped");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Sdvigayki");
    EXPECT_EQ(boxes[0].text, "Cannot open file car7.bmp.");
    EXPECT_EQ(boxes[0].icon, "stop");

    boxes = answering(BoxAnswer::Enter, [&] { d->click("BoxForm", "Throwing"); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Stream read error.");

    boxes = answering(BoxAnswer::Enter, [&] { after = d->act("fail Ошибка чтения"); });
    EXPECT_EQ(after, "stopped");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Ошибка чтения.");
}

// --- The menu ------------------------------------------------------------------------------

using MainMenu = Contract;

// A pick of a checked item runs its handler, which sees the mark as it was; the mark
// changes only as the handler sets it.
TEST_F(MainMenu, TheCheckMarkChangesOnlyThroughTheHandler)
{
    d->open("menu");
    EXPECT_TRUE(d->menuChecked("MenuForm", "&Звук"));
    d->chooseMenu("MenuForm", "&Звук");
    EXPECT_EQ(d->count("SoundSeenChecked"), 1);
    EXPECT_FALSE(d->menuChecked("MenuForm", "&Звук"));
    d->chooseMenu("MenuForm", "&Выход");
    EXPECT_EQ(d->count("Exit"), 1);
}

// The shortcuts run their items from every window of the program, and the keys go no further.
TEST_F(MainMenu, ShortcutsRunTheirItemsAlsoWhileAnotherWindowIsActive)
{
    d->open("menu");
    d->act("about");
    d->focusOn("AboutForm", "Memo1");
    ASSERT_EQ(d->focus(), "AboutForm.Memo1");
    d->key(Key::F10);
    EXPECT_EQ(d->count("Exit"), 1);
    d->key(Key::F3);
    EXPECT_FALSE(d->menuChecked("MenuForm", "&Звук"));
    d->key(Key::F1);
    EXPECT_EQ(d->count("Help"), 1);
    EXPECT_EQ(d->act("lines"), "about");
}

// --- Files by name ------------------------------------------------------------------------------

// A picture asked for in another letter case than it was saved in is found, Cyrillic to the
// ends of its range; a name that differs by more is not.
TEST(FileLookup, FindsAPictureWhateverTheCaseOfItsLetters)
{
    const struct Case {
        const char* saved;
        const char* asked;
        bool found;
    } cases[] = {
        {"я.bmp", "Я.BMP", true},  {"Я.bmp", "я.bmp", true},  {"а.bmp", "А.bmp", true},
        {"А.bmp", "а.bmp", true},  {"ё.bmp", "Ё.bmp", true},  {"Custom1.BMP", "custom1.bmp", true},
        {"ю.bmp", "я.bmp", false}, {"я.bmp", "Ю.bmp", false},
    };
    auto d = makeProbe();
    d->open("lookup");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.saved) + " asked as " + c.asked);
        const std::string result = d->act(std::string("lookup ") + c.saved + " " + c.asked);
        if (c.found)
            EXPECT_EQ(result, "loaded");
        else
            EXPECT_NE(result.find("Cannot open file"), std::string::npos) << result;
    }
    d->close();
}

}  // namespace

}  // namespace test
