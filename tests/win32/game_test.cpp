// The Windows game played through its real windows: the setup screen, both deals, a
// whole game to "Поздравляю!", the swapped position, a missing picture and the menu's keys.
#include <algorithm>
#include <functional>
#include <numeric>

#include "tests/win32/game_fixture.h"

namespace test {
namespace {

using Answer = driver::BoxAnswerer::Answer;

// The game is played by clicks and keys and judged by captions, visibility, focus, pixels and
// message boxes, with some fields of the form compared beside them. MainWindow runs the splash to
// its end first, so each test begins on the setup screen with its own forms and files. Deals by
// hand start from the solved order, which makes moves predictable; automatic deals are either
// overwritten with a known board or checked for what holds in any order. A click moves a tile next
// to the hole, so follow the hole when reading a sequence.
const std::string kSetup = "Выберите тип игры и нажмите ОК";
const std::string kSolved = "Поздравляю!";

bool isPermutationOf1To15(std::vector<int> numbers)
{
    std::sort(numbers.begin(), numbers.end());
    std::vector<int> expected(15);
    std::iota(expected.begin(), expected.end(), 1);
    // Comparing whole vectors also catches a wrong count, a repeated piece and the 0 that
    // tileShownIn gives for an unknown colour.
    return numbers == expected;
}

class MainWindow : public GameTest {
protected:
    void SetUp() override
    {
        // The base must run first: endSplash works on the form it creates.
        GameTest::SetUp();
        endSplash();
    }
    bool onSetupScreen() const
    {
        return shown("rgtype") && shown("rgchoice") && shown("rgbmp") && shown("BitBtn1") && text("Label1") == kSetup &&
               !shown("Bevel1") && !shown("button1") && !shown("Button2");
    }
};

TEST_F(MainWindow, StartsOnTheSetupScreenWithTheFocusOnOk)
{
    EXPECT_TRUE(onSetupScreen());
    EXPECT_FALSE(IsWindowEnabled(window("rgbmp")));
    EXPECT_TRUE(driver::menuItemChecked(main, "&Звук"));
    EXPECT_EQ(GetFocus(), window("BitBtn1"));
    RECT client;
    GetClientRect(main, &client);
    EXPECT_EQ(client.right, 352);
    EXPECT_EQ(client.bottom, 261);
    EXPECT_EQ(driver::textOf(main), "Сдвигайки");
}

TEST_F(MainWindow, WholeClassicGameByHandToTheWin)
{
    startGame(0, 1);
    std::vector<std::string> solved;
    for (int k = 1; k <= 15; ++k)
        solved.push_back(std::to_string(k));
    solved.push_back("");
    EXPECT_EQ(captions(), solved);
    EXPECT_TRUE(shown("Button2"));
    EXPECT_FALSE(shown("button1"));
    EXPECT_FALSE(shown("b16"));

    // Shuffle: solving again while arranging shows nothing.
    click("b12");
    // Cell 12 is right above the hole in cell 16, so its tile drops there and the hole moves up to
    // 12; the next click sends it back.
    EXPECT_EQ(text("b16"), "12");
    EXPECT_FALSE(shown("b12"));
    click("b16");
    EXPECT_EQ(captions(), solved);
    EXPECT_EQ(text("Label1"), "");

    // The hole goes from 16 to 15 to 11, leaving tile 15 in cell 16 and tile 11 in cell 15. After
    // Button2 ends the arranging, clicks on cells 15 and 16 retrace this, and now the solved order
    // is announced.
    click("b15");
    click("b11");
    click("Button2");
    EXPECT_FALSE(shown("Button2"));
    EXPECT_TRUE(shown("button1"));
    click("b15");
    click("b16");
    EXPECT_EQ(captions(), solved);
    EXPECT_EQ(text("Label1"), kSolved);
    EXPECT_TRUE(form1->MediaPlayer2->playing());  // the success sound
}

TEST_F(MainWindow, EnterOnTheSetupScreenStartsTheGameThenTabStartsAtTheFirstCell)
{
    key(VK_RETURN);
    EXPECT_FALSE(shown("BitBtn1"));
    EXPECT_TRUE(shown("button1"));
    // The OK button had the focus; hidden, it leaves the focus with the form.
    EXPECT_EQ(GetFocus(), main);
    key(VK_TAB);
    EXPECT_EQ(GetFocus(), window("b1"));
}

// OK hides itself with the focus; Tab then starts from the lowest tab order shown, whatever
// the deal showed and hid on the way.
TEST_F(MainWindow, TabAfterADealStartsFromTheLowestTabOrderShown)
{
    struct Case {
        int board;
        int deal;
        const char* first;
    };
    // On the picture board the pieces have no windows and cannot take the focus, so Tab lands on
    // the button that the kind of deal leaves shown.
    const Case cases[] = {{0, 0, "b1"}, {0, 1, "b1"}, {1, 0, "button1"}, {1, 1, "Button2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "board " << c.board << ", deal " << c.deal);
        startGame(c.board, c.deal);
        ASSERT_FALSE(shown("BitBtn1"));
        key(VK_TAB);
        EXPECT_EQ(GetFocus(), window(c.first));
        // All cases share one set of forms, so each must return to the setup screen before the
        // next starts.
        key(VK_F2);
        ASSERT_TRUE(onSetupScreen());
    }
}

TEST_F(MainWindow, PictureDealShowsEachPieceOnceAndThePreview)
{
    startGame(1, 0, 1);
    std::vector<int> tiles;
    for (int k = 1; k <= 15; ++k)
        tiles.push_back(tileShownIn(k));
    EXPECT_TRUE(isPermutationOf1To15(tiles));
    EXPECT_FALSE(shown("Image16"));
    EXPECT_EQ(pixelOf("Image17", 50, 50), 0x0a141eu);
    // tileid counts cells from 1 while `tiles` counts from 0, hence k against k - 1.
    for (int k = 1; k <= 15; ++k)
        EXPECT_EQ(form1->game.tileid[static_cast<std::size_t>(k)], tiles[static_cast<std::size_t>(k - 1)]) << k;

    // A move carries the picture and the number.
    click("Image12");
    EXPECT_FALSE(shown("Image12"));
    EXPECT_TRUE(shown("Image16"));
    // tiles[11] is the piece cell 12 held before the click, so the check holds for whatever the
    // deal put there.
    EXPECT_EQ(tileShownIn(16), tiles[11]);
    EXPECT_EQ(form1->game.tileid[16], tiles[11]);

    click("button1");
    EXPECT_TRUE(onSetupScreen());
    EXPECT_FALSE(shown("Image17"));
}

TEST_F(MainWindow, AfterAClassicGameThePreviewLiesUnderThePictureSetGroup)
{
    startGame(0, 0);
    // The colour the fixture gives classall.bmp, not that of a picture set's preview.
    EXPECT_EQ(pixelOf("Image17", 50, 50), 0xc8c8c8u);
    click("button1");
    EXPECT_TRUE(shown("Image17"));
    EXPECT_EQ(pixelOf("Image17", 50, 50), 0x000000u);  // the group, opaque in the form's black
}

TEST_F(MainWindow, EmptyPictureBoxesTakeNoClicksBeforeThePictureGame)
{
    startGame(0, 1);
    click("b12");
    click("Image12");  // through the classic board's hole
    // Had Image12 taken the click, a picture move into cell 16 would show here, or tile 12 would
    // have left b16.
    EXPECT_FALSE(shown("Image16"));
    EXPECT_EQ(text("b16"), "12");
}

// A click that follows another on the same control within the double-click time is
// one more click: the system reports it as a double click to the buttons and radio
// items, whatever it reports it as, the control acts on it.
TEST_F(MainWindow, EverySecondClickCounts)
{
    struct Case {
        const char* what;
        std::function<HWND()> prepare;   // to the first click's control
        std::function<void()> between;   // not a click: the second one still follows the first
        std::function<bool()> clicked;   // the click's effect is seen
    };
    auto info = [](const char* form, const char* button) { return driver::control(driver::form(form), button); };
    const std::string upper = "1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 14 15 .";
    const Case cases[] = {
        {"the setup's OK, then F2",
         [&] { return window("BitBtn1"); },
         [&] { key(VK_F2); },
         [&] { return !onSetupScreen() && shown("button1"); }},
        {"Новая игра, then Enter",
         [&] {
             startGame(0, 0);
             return window("button1");
         },
         [&] { key(VK_RETURN); },
         [&] { return onSetupScreen(); }},
        {"a tile, set back",
         [&] {
             startGame(0, 0);
             arrangeButtons(upper);
             return window("b12");
         },
         [&] { arrangeButtons(upper); },
         [&] { return text("b16") == "12" && !shown("b12"); }},
        {"a radio item, set back",
         [&] { return FindWindowExW(window("rgtype"), nullptr, L"Button", L"Графические"); },
         [&] {
             form1->rgtype->setItemIndex(0);
             form1->rgbmp->setEnabled(false);
         },
         [&] { return form1->rgtype->itemIndex() == 1 && IsWindowEnabled(window("rgbmp")); }},
        {"How to play's OK, then F1",
         [&] {
             key(VK_F1);
             return info("Form3", "Button1");
         },
         [&] { key(VK_F1); },
         [&] { return !IsWindowVisible(driver::form("Form3")); }},
        {"About's OK, opened again",
         [&] {
             menu("&О программе");
             return info("Form2", "button1");
         },
         [&] { menu("&О программе"); },
         [&] { return !IsWindowVisible(driver::form("Form2")); }},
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
        key(VK_F2);  // back to the setup screen for the next case
    }
}

TEST_F(MainWindow, SwappedPositionAnswers)
{
    struct Case {
        const char* how;
        Answer answer;
        const char* button;
        bool backToSetup;
    };
    const Case cases[] = {
        {"No", Answer::Button, "&No", true},
        {"Esc", Answer::Escape, "", true},
        {"Yes", Answer::Button, "&Yes", false},
        {"title bar", Answer::TitleBarClose, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        startGame(0, 0);
        // Clicking b16 moves 14 left into the hole, which gives 13 15 14 and the hole last: two
        // tiles swapped, the position the question is about.
        arrangeButtons("1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 15 . 14");
        // The click has to run inside `answering`, because it does not return until the box is
        // closed.
        const auto boxes = driver::answering(c.answer, [&] { click("b16"); }, c.button);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, "Confirm");
        EXPECT_EQ(boxes[0].text, "К сожалению, эту комбинацию нельзя разложить.\r\nХотите продолжить игру?");
        // System icons loaded this way are shared, so the same icon has the same handle and
        // handles can be compared.
        EXPECT_EQ(boxes[0].icon, LoadIconW(nullptr, IDI_QUESTION));
        EXPECT_EQ(onSetupScreen(), c.backToSetup);
        // When play goes on, the hole in cell 16 stays hidden; back on the setup screen the whole
        // board is hidden.
        for (int k = 1; k <= 16; ++k)
            EXPECT_EQ(shown("b" + std::to_string(k)), !c.backToSetup && k != 16) << k;
        // The answers that return to the setup screen are already where the next case starts; the
        // others need this click.
        if (!c.backToSetup)
            click("button1");
    }
}

TEST_F(MainWindow, MissingPieceStopsThePictureDealAndNewGameRecovers)
{
    // Removed after the forms exist and before the deal, so the failure appears while the pieces
    // are being loaded.
    folder->remove("custom9.bmp");
    const auto reports = driver::reportsOf([&] { startGame(1, 1, 2); });
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].title, "Sdvigayki");
    EXPECT_EQ(reports[0].text, "Cannot open file custom9.bmp.");
    EXPECT_EQ(reports[0].icon, LoadIconW(nullptr, IDI_HAND));
    // A deal by hand puts piece k in cell k, so the eight pieces before the missing one are in
    // known places.
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(tileShownIn(k), k) << k;
    EXPECT_EQ(tileShownIn(9), 0);  // cell 9 and after keep what they had: nothing yet
    EXPECT_EQ(form1->game.arranging, 1);

    key(VK_F2);  // "Новая игра" from the menu: the hand deal hid the button
    EXPECT_TRUE(onSetupScreen());
    for (int k = 1; k <= 17; ++k)
        EXPECT_FALSE(shown("Image" + std::to_string(k))) << k;
}

TEST_F(MainWindow, SoundSwitchByTheMenuAndByF3)
{
    key(VK_F3);
    // The sound starts switched on, so F3 turns it off and the menu command turns it on again.
    EXPECT_FALSE(driver::menuItemChecked(main, "&Звук"));
    EXPECT_EQ(form1->game.soundon, 0);
    ASSERT_TRUE(menu("&Звук"));
    EXPECT_TRUE(driver::menuItemChecked(main, "&Звук"));
    EXPECT_EQ(form1->game.soundon, 1);
}

TEST_F(MainWindow, NewGameFinishesWhenTheClickSoundIsGoneAndMovesReportTheClosedDevice)
{
    startGame(0, 1);
    click("b12");  // a tile in cell 16
    folder->remove("click.wav");
    // The missing sound is reported once and the return to the setup screen still completes. The
    // device is then left closed, which is why the later move reports a different error.
    const auto reports = driver::reportsOf([&] { key(VK_F2); });
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, "The specified file cannot be found. Make sure the path and filename are correct.");
    EXPECT_TRUE(onSetupScreen());
    startGame(0, 1);
    const auto later = driver::reportsOf([&] { click("b15"); });
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].text, "No MCI device open.");
    EXPECT_EQ(text("b16"), "15");  // the move is made
}

TEST_F(MainWindow, F10ClosesTheMainWindow)
{
    key(VK_F10);
    // IsWindowVisible is false for a destroyed window as well as a hidden one, so either way of
    // closing passes.
    EXPECT_FALSE(IsWindowVisible(main));
}

}  // namespace
}  // namespace test
