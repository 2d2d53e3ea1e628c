// The main window played through the back end's real windows: the setup screen, the
// deals, moves, a whole game to "Поздравляю!", the swapped position, "Новая игра", the
// sound switch, the keys and the tab order, and the errors a player can meet.
#include "tests/game/game_test.h"

#include <algorithm>

namespace test {
namespace {

class MainWindow : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        endSplash();
    }
};

TEST_F(MainWindow, StartsOnTheSetupScreenWithTheFocusOnOk)
{
    EXPECT_TRUE(onSetupScreen());
    EXPECT_FALSE(enabled("rgbmp"));
    EXPECT_TRUE(d->menuChecked("&Звук"));
    EXPECT_EQ(d->state("game.soundon"), 1);
    EXPECT_EQ(d->focus(), "Form1.BitBtn1");
    const Rect client = d->place("Form1", "");
    EXPECT_EQ(client.width, 352);
    EXPECT_EQ(client.height, 261);
    EXPECT_EQ(d->text("Form1", ""), "Сдвигайки");
}

TEST_F(MainWindow, PictureSetGroupFollowsTheBoardKind)
{
    chooseItem("rgtype", "Графические");
    EXPECT_TRUE(enabled("rgbmp"));
    chooseItem("rgbmp", "Коралловый риф");
    chooseItem("rgtype", "Классические");
    EXPECT_FALSE(enabled("rgbmp"));
    EXPECT_EQ(d->state("rgbmp.itemIndex"), 1);  // kept while disabled
}

// The arrows step through a group's items and choose them: Up and Left back, Down and
// Right on.
TEST_F(MainWindow, ArrowsStepThroughTheThreeItemPictureSetGroup)
{
    chooseItem("rgtype", "Графические");
    chooseItem("rgbmp", "Коралловый риф");
    ASSERT_EQ(d->focus(), "Form1.rgbmp");
    struct Step {
        Key key;
        int itemIndex;
    };
    const Step steps[] = {{Key::Up, 0}, {Key::Down, 1}, {Key::Down, 2}, {Key::Left, 1}, {Key::Right, 2}, {Key::Left, 1}, {Key::Left, 0}};
    for (const Step& s : steps) {
        key(s.key);
        EXPECT_EQ(d->state("rgbmp.itemIndex"), s.itemIndex) << "after key " << static_cast<int>(s.key);
    }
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
    EXPECT_EQ(text("b16"), "12");
    EXPECT_FALSE(shown("b12"));
    click("b16");
    EXPECT_EQ(captions(), solved);
    EXPECT_EQ(text("Label1"), "");

    click("b15");
    click("b11");
    click("Button2");
    EXPECT_FALSE(shown("Button2"));
    EXPECT_TRUE(shown("button1"));
    click("b15");
    click("b16");
    EXPECT_EQ(captions(), solved);
    EXPECT_EQ(text("Label1"), kSolved);
    EXPECT_TRUE(d->playing("MediaPlayer2")) << "the success sound";
}

TEST_F(MainWindow, EnterOnTheSetupScreenStartsTheGameThenTabStartsAtTheFirstCell)
{
    key(Key::Enter);
    EXPECT_FALSE(shown("BitBtn1"));
    EXPECT_TRUE(shown("button1"));
    // The OK button had the focus; hidden, it leaves the focus with the form.
    EXPECT_EQ(d->focus(), "Form1");
    key(Key::Tab);
    EXPECT_TRUE(focusOn("b1")) << d->focus();
}

TEST_F(MainWindow, AutomaticDealsKeepTheirInvariants)
{
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind == 0 ? "classic" : "pictures");
        startGame(kind, 0, 1);
        if (kind == 0) {
            std::vector<int> numbers;
            for (int k = 1; k <= 15; ++k) {
                numbers.push_back(std::stoi(text(numbered("b", k))));
                EXPECT_TRUE(shown(numbered("b", k)));
            }
            EXPECT_TRUE(isPermutationOf1To15(numbers));
            EXPECT_EQ(text("b16"), "");
            EXPECT_FALSE(shown("b16"));
            EXPECT_EQ(pixelOf("Image17", 50, 50), 0xc8c8c8u);
        } else {
            std::vector<int> tiles;
            for (int k = 1; k <= 15; ++k)
                tiles.push_back(d->tileShown(k));
            EXPECT_TRUE(isPermutationOf1To15(tiles));
            EXPECT_FALSE(shown("Image16"));
            for (int k = 1; k <= 15; ++k) {
                EXPECT_EQ(pixelOf(numbered("Image", k)), tileColor(tiles[k - 1])) << k;
                EXPECT_EQ(d->state(numbered("game.tileid[", k) + "]"), tiles[k - 1]) << k;
            }
            EXPECT_EQ(pixelOf("Image17", 50, 50), 0x0a141eu);

            // A move carries the picture and the number.
            click("Image12");
            EXPECT_FALSE(shown("Image12"));
            EXPECT_TRUE(shown("Image16"));
            EXPECT_EQ(d->tileShown(16), tiles[11]);
            EXPECT_EQ(d->state("game.tileid[16]"), tiles[11]);
        }
        click("button1");
        EXPECT_TRUE(onSetupScreen());
    }
    EXPECT_FALSE(shown("Image17")) << "after a picture game";
}

TEST_F(MainWindow, PictureMovesCarryTheirPictureAndNumber)
{
    startGame(1, 1, 2);
    click("Image12");
    EXPECT_FALSE(shown("Image12"));
    EXPECT_TRUE(shown("Image16"));
    EXPECT_EQ(pixelOf("Image16"), tileColor(12));
    EXPECT_EQ(d->tileShown(16), 12);
    EXPECT_EQ(d->state("game.tileid[16]"), 12);
}

TEST_F(MainWindow, EmptyPictureBoxesTakeNoClicksBeforeThePictureGame)
{
    // Cell 12's picture box shows through the classic board's hole there.
    startGame(0, 1);
    click("b12");
    click("Image12");
    EXPECT_FALSE(shown("Image16"));
    EXPECT_EQ(text("b16"), "12");
    key(Key::F2);  // "Новая игра" from the menu: the hand deal hides the button
    startGame(1, 1);
    EXPECT_FALSE(shown("Image16"));
    EXPECT_EQ(d->state("game.tileid[16]"), 16);
}

TEST_F(MainWindow, SwappedPositionAnswers)
{
    struct Case {
        const char* how;
        BoxAnswer answer;
        const char* button;
        bool backToSetup;
    };
    const Case cases[] = {
        {"No", BoxAnswer::Button, "&No", true},
        {"Esc", BoxAnswer::Escape, "", true},
        {"Yes", BoxAnswer::Button, "&Yes", false},
        {"Enter", BoxAnswer::Enter, "", false},
        {"title bar", BoxAnswer::TitleBarClose, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        startGame(0, 0);
        d->arrange("1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 15 . 14");
        const auto boxes = answering(c.answer, [&] { click("b16"); }, c.button);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, "Confirm");
        EXPECT_EQ(boxes[0].text, "К сожалению, эту комбинацию нельзя разложить.\nХотите продолжить игру?");
        EXPECT_EQ(boxes[0].icon, "question");
        EXPECT_EQ(onSetupScreen(), c.backToSetup);
        for (int k = 1; k <= 16; ++k)
            EXPECT_EQ(shown(numbered("b", k)), !c.backToSetup && k != 16) << k;
        if (!c.backToSetup)
            click("button1");
    }
}

TEST_F(MainWindow, MissingPieceStopsThePictureDealAndNewGameRecovers)
{
    d->removeFile("custom9.bmp");
    const auto reports = reportsOf([&] { startGame(1, 1, 2); });
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].title, "Sdvigayki");
    EXPECT_EQ(reports[0].text, "Cannot open file custom9.bmp.");
    EXPECT_EQ(reports[0].icon, "stop");
    for (int k = 1; k <= 8; ++k) {
        EXPECT_EQ(pixelOf(numbered("Image", k)), tileColor(k)) << k;
        EXPECT_EQ(d->tileShown(k), k) << k;
    }
    EXPECT_EQ(d->tileShown(9), 0);  // cell 9 and after keep what they had: nothing yet
    EXPECT_EQ(d->state("game.arranging"), 1);

    key(Key::F2);  // "Новая игра" from the menu: the hand deal hid the button
    EXPECT_TRUE(onSetupScreen());
    for (int k = 1; k <= 17; ++k)
        EXPECT_FALSE(shown(numbered("Image", k))) << k;
}

// The help calls the pictures' extension BMP: a set saved with capitals is played as well.
TEST_F(MainWindow, FilesSavedInAnotherLetterCaseAreFound)
{
    for (int k = 1; k <= 15; ++k)
        d->renameFile(numbered("custom", k) + ".bmp", numbered("Custom", k) + ".BMP");
    d->renameFile("customall.bmp", "CUSTOMALL.bmp");
    d->renameFile("click.wav", "Click.WAV");
    d->removeFile("Custom9.BMP");

    const auto reports = reportsOf([&] { startGame(1, 1, 2); });
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, "Cannot open file custom9.bmp.") << "the name as the game asked for it";
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(pixelOf(numbered("Image", k)), tileColor(k)) << k;
    EXPECT_TRUE(reportsOf([&] { key(Key::F2); }).empty()) << "Click.WAV reopened as click.wav";
}

TEST_F(MainWindow, SoundSwitchByTheMenuAndByF3)
{
    key(Key::F3);
    EXPECT_FALSE(d->menuChecked("&Звук"));
    EXPECT_EQ(d->state("game.soundon"), 0);
    d->chooseMenu("&Звук");
    EXPECT_TRUE(d->menuChecked("&Звук"));
    EXPECT_EQ(d->state("game.soundon"), 1);
}

TEST_F(MainWindow, F2ReturnsToSetupFromEveryState)
{
    key(Key::F2);
    EXPECT_TRUE(onSetupScreen());
    startGame(0, 1);  // arranging
    click("b12");     // a tile in cell 16
    ASSERT_EQ(text("b16"), "12");
    key(Key::F2);
    EXPECT_TRUE(onSetupScreen());
    EXPECT_EQ(d->state("game.arranging"), 0);
    EXPECT_EQ(text("b16"), "");
    // A following automatic game reports a solved board as usual.
    startGame(0, 0);
    d->arrange("1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 14 . 15");
    click("b16");
    EXPECT_EQ(text("Label1"), kSolved);
    key(Key::F2);
    EXPECT_TRUE(onSetupScreen());
    EXPECT_EQ(text("b16"), "");
}

// The menu's shortcuts are the menu's: with a modifier held, or while a menu of the bar
// is open, F2 starts nothing.
TEST_F(MainWindow, F2WithAModifierOrWhileAMenuIsOpenLeavesTheGame)
{
    for (const int modifiers : {int(kShift), int(kControl)}) {
        SCOPED_TRACE(modifiers == kShift ? "Shift+F2" : "Ctrl+F2");
        startGame(0, 0);
        key(Key::F2, modifiers);
        EXPECT_FALSE(onSetupScreen());
        EXPECT_TRUE(shown("button1"));
        key(Key::F2);
        ASSERT_TRUE(onSetupScreen());
    }
    startGame(0, 0);
    d->keyInMenu("&Справка", Key::F2);
    EXPECT_FALSE(onSetupScreen()) << "F2 while the menu was open";
    EXPECT_TRUE(shown("button1"));
    d->keyInMenu("&Справка", Key::F3);
    EXPECT_EQ(d->state("game.soundon"), 1) << "F3 while the menu was open";
}

TEST_F(MainWindow, PreviewAfterEachKindOfGame)
{
    startGame(0, 0);
    EXPECT_EQ(pixelOf("Image17", 50, 50), 0xc8c8c8u);
    click("button1");
    // Still shown after a classic game, but the picture-set group covers it.
    EXPECT_TRUE(shown("Image17"));
    const Rect preview = d->place("Form1", "Image17");
    const Rect group = d->place("Form1", "rgbmp");
    EXPECT_TRUE(group.left <= preview.left && preview.right() <= group.right() && group.top <= preview.top + preview.height / 2 &&
                preview.bottom() <= group.bottom());
    EXPECT_EQ(pixelOf("Image17", 50, 50), 0x000000u);  // the group, opaque in the form's black
    startGame(1, 0);
    click("button1");
    EXPECT_FALSE(shown("Image17"));
    // The next classic game brings the preview back, with its own picture.
    startGame(0, 0);
    EXPECT_TRUE(shown("Image17"));
    EXPECT_EQ(pixelOf("Image17", 50, 50), 0xc8c8c8u);
}

// The controls that take the focus, in the window's tab order, hidden ones included.
TEST_F(MainWindow, TabOrderAndCellFontFollowTheTable)
{
    std::vector<std::string> expected;
    for (int k = 1; k <= 16; ++k)
        expected.push_back(numbered("b", k));
    for (const char* name : {"BitBtn1", "button1", "rgchoice", "rgtype", "rgbmp", "Button2"})
        expected.push_back(name);
    std::vector<std::string> ours;
    for (const std::string& name : d->tabOrder("Form1"))
        if (std::find(expected.begin(), expected.end(), name) != expected.end())
            ours.push_back(name);
    const auto first = std::find(ours.begin(), ours.end(), "b1");
    std::rotate(ours.begin(), first, ours.end());
    EXPECT_EQ(ours, expected);

    const Font cell = d->font("Form1", "b7");
    EXPECT_TRUE(cell.italic);
    EXPECT_FALSE(cell.bold);
    EXPECT_EQ(cell.pixelHeight, 19);
}

// OK hides itself with the focus; Tab then starts from the lowest tab order shown, and
// Shift+Tab from the highest, whatever the deal showed and hid on the way.
TEST_F(MainWindow, TabAfterADealStartsFromTheEndsOfTheTabOrder)
{
    struct Case {
        int board;
        int deal;
        const char* first;
        const char* last;
    };
    const Case cases[] = {
        {0, 0, "b1", "button1"},
        {0, 1, "b1", "Button2"},
        {1, 0, "button1", "button1"},
        {1, 1, "Button2", "Button2"},
    };
    for (const Case& c : cases) {
        for (const bool forward : {true, false}) {
            SCOPED_TRACE(testing::Message() << "board " << c.board << ", deal " << c.deal << (forward ? ", Tab" : ", Shift+Tab"));
            startGame(c.board, c.deal);
            ASSERT_FALSE(shown("BitBtn1"));
            ASSERT_EQ(d->focus(), "Form1");
            key(Key::Tab, forward ? kNoModifier : kShift);
            EXPECT_EQ(d->focus(), std::string("Form1.") + (forward ? c.first : c.last));
            key(Key::F2);
            ASSERT_TRUE(onSetupScreen());
        }
    }
}

TEST_F(MainWindow, NewGameFinishesWhenTheClickSoundIsGoneAndMovesReportTheClosedDevice)
{
    startGame(0, 1);
    click("b12");  // a tile in cell 16
    d->removeFile("click.wav");
    const auto reports = reportsOf([&] { key(Key::F2); });
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, kSoundNotFound);
    EXPECT_TRUE(onSetupScreen());
    // The device is closed now: a move with sound on reports it, and the move is made.
    startGame(0, 1);
    const auto later = reportsOf([&] { click("b15"); });
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].text, kNoDevice);
    EXPECT_EQ(text("b16"), "15");
}

TEST_F(MainWindow, ClickSoundFailureStillRecognisesTheWin)
{
    d->removeFile("click.wav");
    reportsOf([&] { key(Key::F2); });  // closes the device
    startGame(0, 1);
    click("Button2");
    d->arrange("1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 14 . 15");
    const auto reports = reportsOf([&] { click("b16"); });
    EXPECT_EQ(text("Label1"), kSolved);
    ASSERT_GE(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, kNoDevice);
}

TEST_F(MainWindow, StartFailsWithoutTheClickSound)
{
    d->removeFile("click.wav");
    EXPECT_EQ(d->remakeMainForm().rfind("EMCIDeviceError: ", 0), 0u);
    d->restoreFile("click.wav");
    EXPECT_EQ(d->remakeMainForm(), "");
    endSplash();
    EXPECT_TRUE(onSetupScreen());
}

TEST_F(MainWindow, F10ClosesTheMainWindow)
{
    key(Key::F10);
    EXPECT_FALSE(d->shown("Form1", ""));
}

}  // namespace
}  // namespace test
