// The main window played through its real widgets: setup screen, deals, moves,
// the end of a game, "Новая игра", the sound switch and the errors a player can meet.
#include <QMenuBar>
#include <QRadioButton>
#include <algorithm>
#include <numeric>

#include "platform/exception.h"
#include "tests/window_fixture.h"

namespace test {
namespace {

using Answer = ModalAnswerer::Answer;

const QString kSetup = QStringLiteral("Выберите тип игры и нажмите ОК");
const QString kSolved = QStringLiteral("Поздравляю!");

// Sorts its own copy and compares it with 1 to 15, so a duplicate, a gap, a zero or a wrong count
// all give false.
bool isPermutationOf1To15(std::vector<int> numbers)
{
    std::sort(numbers.begin(), numbers.end());
    std::vector<int> expected(15);
    std::iota(expected.begin(), expected.end(), 1);
    return numbers == expected;
}

// Each test starts on the main window with the splash screen already ended, on top of what
// GameTest sets up.
class MainWindow : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        endSplash();
    }
    // True when the choices and OK are shown with the prompt and the game's own controls are
    // hidden. Image17 is not asked about, because the preview may stay after a classic game.
    bool onSetupScreen()
    {
        return shown("rgtype") && shown("rgchoice") && shown("rgbmp") && shown("BitBtn1") && text("Label1") == kSetup
               && !shown("Bevel1") && !shown("button1") && !shown("Button2");
    }
};

TEST_F(MainWindow, StartsOnTheSetupScreen)
{
    EXPECT_TRUE(onSetupScreen());
    // The group is shown but disabled, as the classic board is the first choice and uses no
    // picture set.
    EXPECT_FALSE(widget("Form1", "rgbmp")->isEnabled());
    EXPECT_TRUE(form1->menusounds->checked());
    EXPECT_EQ(form1->game.soundon, 1);
    EXPECT_EQ(QApplication::focusWidget(), widget("Form1", "BitBtn1"));
}

TEST_F(MainWindow, PictureSetGroupFollowsTheBoardKind)
{
    chooseItem("rgtype", "Графические");
    EXPECT_TRUE(widget("Form1", "rgbmp")->isEnabled());
    chooseItem("rgbmp", "Коралловый риф");
    chooseItem("rgtype", "Классические");
    EXPECT_FALSE(widget("Form1", "rgbmp")->isEnabled());
    EXPECT_EQ(form1->rgbmp->itemIndex(), 1);  // kept while disabled
}

TEST_F(MainWindow, WholeClassicGameByHand)
{
    // The first argument is the board, 0 classic and 1 pictures; the second is the deal, 0
    // automatic and 1 by hand.
    startGame(0, 1);
    std::vector<QString> solved;
    for (int k = 1; k <= 15; ++k)
        solved.push_back(QString::number(k));
    // Cell 16 is the hole and has an empty caption.
    solved.push_back(QString());
    EXPECT_EQ(captions(), solved);
    EXPECT_TRUE(shown("Button2"));
    EXPECT_FALSE(shown("button1"));
    EXPECT_FALSE(shown("b16"));

    // Shuffle: solving again while arranging shows nothing.
    click("b12");
    // Cell 16 lies right below cell 12, so the tile moved down into the hole.
    EXPECT_EQ(text("b16"), "12");
    EXPECT_FALSE(shown("b12"));
    click("b16");
    EXPECT_EQ(captions(), solved);
    // The board is in order again, but while the player is still arranging this does not count as
    // a win.
    EXPECT_EQ(text("Label1"), "");

    // 15 moves right into cell 16, then 11 moves down into cell 15, which leaves the hole at cell
    // 11.
    click("b15");
    click("b11");
    // Ends the arranging; from here on a solved board is reported.
    click("Button2");
    EXPECT_FALSE(shown("Button2"));
    EXPECT_TRUE(shown("button1"));
    // Undoes the shuffle in reverse: 11 goes up from cell 15 to cell 11, then 15 goes left from
    // cell 16 to cell 15.
    click("b15");
    click("b16");
    EXPECT_EQ(captions(), solved);
    EXPECT_EQ(text("Label1"), kSolved);
    EXPECT_TRUE(form1->MediaPlayer2->playing()) << "the success sound";
}

TEST_F(MainWindow, EnterOnTheSetupScreenStartsTheGame)
{
    // OK holds the focus at the start, so Return presses it. The deal is the automatic one, as
    // button1 shows.
    key(Qt::Key_Return);
    EXPECT_FALSE(shown("BitBtn1"));
    EXPECT_TRUE(shown("button1"));
}

TEST_F(MainWindow, AutomaticDealsKeepTheirInvariants)
{
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind == 0 ? "classic" : "pictures");
        // The deal is random to the test, so it checks only what must hold for every deal: each
        // number once, and the hole at cell 16.
        startGame(kind, 0);
        if (kind == 0) {
            std::vector<int> numbers;
            for (int k = 1; k <= 15; ++k) {
                numbers.push_back(text("b" + QString::number(k)).toInt());
                EXPECT_TRUE(shown("b" + QString::number(k)));
            }
            EXPECT_TRUE(isPermutationOf1To15(numbers));
            EXPECT_EQ(text("b16"), "");
            EXPECT_FALSE(shown("b16"));
        } else {
            std::vector<int> shownTiles = tiles();
            // tiles has an entry for each of the 16 cells; the hole's is dropped before the check.
            shownTiles.pop_back();
            EXPECT_TRUE(isPermutationOf1To15(shownTiles));
            EXPECT_FALSE(shown("Image16"));
            // Cells count from 1 and the vector from 0, hence k - 1. The mask removes the alpha
            // bits, which pixelOf does not return.
            for (int k = 1; k <= 15; ++k)
                EXPECT_EQ(pixelOf("Image" + QString::number(k)), tileColor(shownTiles[k - 1]) & 0xffffff);
            EXPECT_EQ(pixelOf("Image17", 50, 50), qRgb(10, 20, 30) & 0xffffff);
        }
        click("button1");
        EXPECT_TRUE(onSetupScreen());
    }
}

TEST_F(MainWindow, PictureMovesCarryTheirPictureAndNumber)
{
    // The third argument picks the picture set; 2 is the custom one, whose pieces the fixture
    // paints in tileColor.
    startGame(1, 1, 2);
    click("Image12");
    EXPECT_FALSE(shown("Image12"));
    EXPECT_TRUE(shown("Image16"));
    EXPECT_EQ(pixelOf("Image16"), tileColor(12) & 0xffffff);
    // tiles is indexed from 0, so cell 16 is entry 15, while tileid is indexed by the cell number
    // itself.
    EXPECT_EQ(tiles()[15], 12);
    EXPECT_EQ(form1->game.tileid[16], 12);
}

TEST_F(MainWindow, EmptyPictureBoxesTakeNoClicksBeforeThePictureGame)
{
    // Cell 12's picture box shows through the classic board's hole there.
    startGame(0, 1);
    // Moves 12 down and leaves the hole at cell 12, so the next click reaches the picture box
    // there.
    click("b12");
    click("Image12");
    EXPECT_FALSE(shown("Image16"));
    key(Qt::Key_F2);  // "Новая игра" from the menu: the hand deal hides the button
    startGame(1, 1);
    EXPECT_FALSE(shown("Image16"));
    // The hole still has its own number 16, so the click in the classic game left nothing behind
    // in the picture game.
    EXPECT_EQ(form1->game.tileid[16], 16);
}

TEST_F(MainWindow, SwappedPositionAnswers)
{
    struct Case {
        Answer answer;
        QString button;
        bool backToSetup;
    };
    // Escape must act as No, and closing by the title bar as Yes.
    const Case cases[] = {
        {Answer::ButtonText, "&No", true},
        {Answer::Escape, {}, true},
        {Answer::ButtonText, "&Yes", false},
        {Answer::CloseByTitleBar, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button.toStdString() + " backToSetup " + std::to_string(c.backToSetup));
        startGame(0, 0);
        // The click moves 14 left from cell 16 to 15, which gives 13 15 14 and the hole last. Two
        // tiles are swapped, and no run of moves can mend that.
        arrangeButtons("1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 15 . 14");
        const auto boxes = answering(c.answer, [&] { click("b16"); }, c.button);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, "Confirm");
        EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("К сожалению, эту комбинацию нельзя разложить.")));
        EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("Хотите продолжить игру?")));
        EXPECT_EQ(onSetupScreen(), c.backToSetup);
        // If the game goes on, all tiles but the hole at 16 are shown; back on the setup screen
        // none is.
        for (int k = 1; k <= 16; ++k)
            EXPECT_EQ(shown("b" + QString::number(k)), !c.backToSetup && k != 16);
        // The cases that went back are on the setup screen already; the others must return there
        // before the next deal.
        if (!c.backToSetup)
            click("button1");
    }
}

TEST_F(MainWindow, MissingPieceStopsThePictureDeal)
{
    // The deal loads the pieces in order, so it gets through 1 to 8 and stops at 9.
    folder->remove("custom9.bmp");
    const auto reports = reportsOf([&] { startGame(1, 1, 2); });
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].title, "Sdvigayki");
    EXPECT_EQ(reports[0].text, "Cannot open file custom9.bmp.");
    const std::vector<int> t = tiles();
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(pixelOf("Image" + QString::number(k)), tileColor(k) & 0xffffff) << k;
    EXPECT_EQ(t[8], 0);  // cell 9 and after keep what they had: nothing yet
    // The stopped deal still counts as arranging, and F2 has to lead out of that state too.
    EXPECT_TRUE(form1->game.arranging == 1);

    key(Qt::Key_F2);  // "Новая игра" from the menu: the hand deal hides the button
    EXPECT_TRUE(onSetupScreen());
    // Up to 17, so the hole and the preview are covered as well.
    for (int k = 1; k <= 17; ++k)
        EXPECT_FALSE(shown("Image" + QString::number(k)));
}

// The help calls the pictures' extension BMP: a set saved with capitals is played as well.
TEST_F(MainWindow, FilesSavedInAnotherLetterCaseAreFound)
{
    const QDir dir(folder->path());
    for (int k = 1; k <= 15; ++k)
        ASSERT_TRUE(QFile::rename(dir.filePath(QString("custom%1.bmp").arg(k)), dir.filePath(QString("Custom%1.BMP").arg(k))));
    ASSERT_TRUE(QFile::rename(dir.filePath("customall.bmp"), dir.filePath("CUSTOMALL.bmp")));
    ASSERT_TRUE(QFile::rename(dir.filePath("click.wav"), dir.filePath("Click.WAV")));
    // Removed under its new name, as the renaming comes first. The error this causes shows which
    // spelling the report uses.
    folder->remove("Custom9.BMP");

    const auto reports = reportsOf([&] { startGame(1, 1, 2); });
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, "Cannot open file custom9.bmp.") << "the name as the game asked for it";
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(pixelOf("Image" + QString::number(k)), tileColor(k) & 0xffffff) << k;
    EXPECT_TRUE(reportsOf([&] { key(Qt::Key_F2); }).empty()) << "Click.WAV reopened as click.wav";
}

TEST_F(MainWindow, SoundSwitchByMenuAndF3)
{
    // F3 switches the sound off and the menu item below switches it on again, so both ways are
    // seen to change the check mark and soundon.
    key(Qt::Key_F3);
    EXPECT_FALSE(form1->menusounds->checked());
    EXPECT_EQ(form1->game.soundon, 0);
    QMenuBar* bar = topLevel("Form1")->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QAction* sounds = nullptr;
    // Finds the item by its caption in the menus of the bar; an entry without a menu adds nothing.
    for (QAction* menu : bar->actions())
        for (QAction* item : menu->menu() ? menu->menu()->actions() : QList<QAction*>{})
            if (item->text() == QStringLiteral("&Звук"))
                sounds = item;
    ASSERT_NE(sounds, nullptr);
    sounds->trigger();
    EXPECT_TRUE(form1->menusounds->checked());
    EXPECT_EQ(form1->game.soundon, 1);
}

TEST_F(MainWindow, F2ReturnsToSetupFromEveryState)
{
    // Pressed on the setup screen itself, F2 must change nothing.
    key(Qt::Key_F2);
    EXPECT_TRUE(onSetupScreen());
    startGame(0, 1);  // arranging
    key(Qt::Key_F2);
    EXPECT_TRUE(onSetupScreen());
    EXPECT_EQ(form1->game.arranging, 0);
    // A following automatic game reports a solved board as usual.
    startGame(0, 0);
    // The hole is at cell 15 and 15 at cell 16, so one click on b16 solves the board.
    arrangeButtons("1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 14 . 15");
    click("b16");
    // Would stay empty if arranging were still set from the hand deal before.
    EXPECT_EQ(text("Label1"), kSolved);
    key(Qt::Key_F2);
    EXPECT_TRUE(onSetupScreen());
    EXPECT_EQ(text("b16"), "");
}

TEST_F(MainWindow, PreviewAfterEachKindOfGame)
{
    startGame(0, 0);
    click("button1");
    // Still shown after a classic game, but the picture-set group covers it.
    EXPECT_TRUE(shown("Image17"));
    QWidget* window = topLevel("Form1");
    QWidget* preview = widget("Form1", "Image17");
    QWidget* rgbmp = widget("Form1", "rgbmp");
    // childAt returns the innermost widget at the preview's centre, which may be a button inside
    // the group, so an ancestor is accepted too.
    QWidget* onTop = window->childAt(preview->mapTo(window, preview->rect().center()));
    EXPECT_TRUE(onTop == rgbmp || rgbmp->isAncestorOf(onTop));
    startGame(1, 0);
    click("button1");
    EXPECT_FALSE(shown("Image17"));
    // The next classic game brings the preview back, with its own picture.
    startGame(0, 0);
    EXPECT_TRUE(shown("Image17"));
    // The colour differs from the one the picture game showed, so a preview left over from that
    // game would fail.
    EXPECT_EQ(pixelOf("Image17", 50, 50), qRgb(200, 200, 200) & 0xffffff);
}

// Tab walks the controls in the window's tab order, hidden ones included in the chain.
TEST_F(MainWindow, TabOrderAndCellFontFollowTheTable)
{
    std::vector<QString> expected;
    for (int k = 1; k <= 16; ++k)
        expected.push_back("b" + QString::number(k));
    for (const char* name : {"BitBtn1", "button1", "rgchoice", "rgtype", "rgbmp", "Button2"})
        expected.push_back(name);

    std::vector<QString> chain;
    QWidget* first = widget("Form1", "b1");
    QWidget* w = first;
    // Goes round the ring of focus widgets until it is back at b1; the limit of 100 names ends the
    // loop if the ring never returns there.
    do {
        // A radio button stands for the group around it. Since a name equal to the last one is not
        // added, the buttons of one group make a single entry.
        QWidget* control = qobject_cast<QRadioButton*>(w) ? w->parentWidget() : w;
        if (!control->objectName().isEmpty() && (chain.empty() || chain.back() != control->objectName()))
            chain.push_back(control->objectName());
        w = w->nextInFocusChain();
    } while (w != first && chain.size() < 100);
    // Drops named widgets that are not in the table but keeps the order of the rest.
    std::vector<QString> ours;
    for (const QString& name : chain)
        if (std::find(expected.begin(), expected.end(), name) != expected.end())
            ours.push_back(name);
    EXPECT_EQ(ours, expected);

    const QFont cell = widget("Form1", "b7")->font();
    EXPECT_TRUE(cell.italic());
    EXPECT_FALSE(cell.bold());
    EXPECT_EQ(cell.pixelSize(), 19);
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
    // A classic board has its tile buttons first in the order. A picture board has no tile that
    // takes the focus, so its one button is both the first and the last.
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
            ASSERT_EQ(QApplication::focusWidget(), topLevel("Form1"));
            key(forward ? Qt::Key_Tab : Qt::Key_Backtab);
            EXPECT_EQ(QApplication::focusWidget(), widget("Form1", forward ? c.first : c.last));
            // Back to the setup screen, so that the next pass starts a new deal.
            key(Qt::Key_F2);
        }
    }
}

TEST_F(MainWindow, NewGameFinishesWhenTheClickSoundIsGone)
{
    startGame(0, 1);
    click("b12");  // a tile in cell 16
    folder->remove("click.wav");
    // Returning to setup opens the click sound again. That fails with one report, and the setup
    // screen must still be complete.
    const auto reports = reportsOf([&] { key(Qt::Key_F2); });
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(onSetupScreen());
    // The device is closed now: a move with sound on reports it, and the move is made.
    startGame(0, 1);
    const auto later = reportsOf([&] { click("b15"); });
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].text, "No MCI device open.");
    // The tile has moved although its sound failed.
    EXPECT_EQ(text("b16"), "15");
}

TEST_F(MainWindow, ClickSoundFailureStillRecognisesTheWin)
{
    folder->remove("click.wav");
    // The report is expected here and is not looked at.
    reportsOf([&] { key(Qt::Key_F2); });  // closes the device
    startGame(0, 1);
    // Ends the arranging, as otherwise the solved board would not be announced.
    click("Button2");
    // One move short of solved: the click takes 15 left from cell 16 into the hole at 15.
    arrangeButtons("1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 14 . 15");
    const auto reports = reportsOf([&] { click("b16"); });
    EXPECT_EQ(text("Label1"), kSolved);
    // At least one: the first report must come from the click, and what the success sound may add
    // is left open.
    ASSERT_GE(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, "No MCI device open.");
}

TEST_F(MainWindow, StartFailsWithoutTheClickSound)
{
    folder->remove("click.wav");
    // The form is made directly by the test, so the exception reaches it instead of becoming a
    // report box.
    EXPECT_THROW(TForm1(), platform::EMCIDeviceError);
}

TEST_F(MainWindow, ExitClosesTheMainWindow)
{
    key(Qt::Key_F10);
    EXPECT_FALSE(topLevel("Form1")->isVisible());
}

}  // namespace
}  // namespace test
