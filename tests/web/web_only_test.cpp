// What only the page can show: the sounds its audio graph was given, by their length in
// sample frames, with the sound switch; the page's own word when the game did not start;
// that it asked nothing of another host; that a window's handlers go with it; and the
// player's own set made in the page: not while a box is up, all of it or nothing.
#include "tests/game/game_test.h"
#include "tests/web/web_driver.h"

namespace test {
namespace {

class Page : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        endSplash();
    }
    WebDriver& page() { return static_cast<WebDriver&>(*d); }
    // Frames of `milliseconds` of sound at the rate the page played it.
    static int framesOf(int milliseconds, const PlayedSound& s) { return s.rate * milliseconds / 1000; }
};

TEST_F(Page, EachMoveGivesTheClickAndTheWinTheSuccessSoundToTheAudioGraph)
{
    startGame(0, 1);
    click("b12");  // a move while arranging clicks too
    click("Button2");
    click("b16");
    const std::vector<PlayedSound> played = page().sounds();
    ASSERT_EQ(played.size(), 3u) << "a click for each move, then the success sound";
    EXPECT_EQ(text("Label1"), kSolved);
    // The fixture's click lasts 20 ms, its success sound 2000 ms (tests/game/folder.cpp).
    for (int i : {0, 1})
        EXPECT_EQ(played[i].samples, framesOf(20, played[i])) << "click " << i;
    EXPECT_EQ(played[2].samples, framesOf(2000, played[2]));
    EXPECT_GT(played[2].rate, 0);
}

TEST_F(Page, TheSwitchSilencesTheNextMovesAndTurnsThemOnAgain)
{
    startGame(0, 1);
    key(Key::F3);
    click("b12");
    EXPECT_TRUE(page().sounds().empty());
    key(Key::F3);
    click("b16");
    EXPECT_EQ(page().sounds().size(), 1u);
}

TEST_F(Page, SaysTheGameDidNotStartWithoutTheClickSound)
{
    d->removeFile("click.wav");
    d->answerBoxes(BoxAnswer::Enter);
    d->boxes();
    EXPECT_EQ(d->remakeMainForm().rfind("EMCIDeviceError: ", 0), 0u);
    const std::vector<Box> seen = d->boxes();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "Application Error");
    EXPECT_EQ(seen[0].icon, "stop");
    EXPECT_NE(page().pageText().find("Игра не запустилась."), std::string::npos);
    EXPECT_FALSE(d->shown("Form1", ""));
}

// The keys every engine would take for itself (help, find, the menu bar, the address
// bar) are the game's: Alt and a letter by its place on the Russian keyboard open a menu
// of the bar, a letter chooses in it, Escape closes it, Tab and Enter work the window.
TEST_F(Page, TheGamesKeysAreTheGamesInEveryEngine)
{
    page().press("Alt+KeyC");  // Alt+С: "&Справка"
    page().press("KeyJ");      // О: "&О программе"
    ASSERT_TRUE(d->shown("Form2", ""));
    for (int i = 0; i < 3 && d->focus() != "Form2.button1"; ++i)
        key(Key::Tab);
    key(Key::Enter);
    EXPECT_FALSE(d->shown("Form2", "")) << "Enter on its OK";
    page().press("Alt+KeyB");  // Alt+И: "&Игра"
    page().press("KeyP");      // З: "&Звук"
    EXPECT_EQ(d->state("game.soundon"), 0);
    page().press("Alt+KeyB");
    page().press("Escape");
    key(Key::F3);  // with the menu closed, the shortcut is the game's again
    EXPECT_EQ(d->state("game.soundon"), 1);
    key(Key::F1);
    EXPECT_TRUE(d->shown("Form3", ""));
    EXPECT_TRUE(d->shown("Form1", "")) << "the page is where it was: no help, no reload";
}

// Keys alone, no pointer: the first keydown is the gesture that lets the audio graph
// start, and the first move's click reaches it, in every engine (Firefox without an
// output keeps its context suspended: the click is given all the same).
TEST_F(Page, AKeyboardOnlyPlayerHearsTheFirstMove)
{
    key(Key::Enter);  // the setup screen's OK: an automatic classic deal
    ASSERT_FALSE(onSetupScreen());
    d->arrange("1 . 2 3 / 4 5 6 7 / 8 9 10 11 / 12 13 14 15");
    key(Key::Tab);  // the first cell
    EXPECT_EQ(d->focus(), "Form1.b1");
    key(Key::Space);
    EXPECT_EQ(text("b2"), "1");
    const std::vector<PlayedSound> played = page().sounds();
    ASSERT_EQ(played.size(), 1u) << "the first move's click";
    EXPECT_EQ(played[0].samples, framesOf(20, played[0]));
}

TEST_F(Page, AsksNothingOfAnotherHost)
{
    startGame(1, 0);
    d->chooseMenu("&О программе");
    EXPECT_TRUE(page().foreignRequests().empty());
}

TEST_F(Page, AWindowsHandlersGoWithIt)
{
    startGame(1, 0);
    const std::vector<int> held = page().handlersAroundAPassingWindow();
    ASSERT_EQ(held.size(), 3u);
    EXPECT_GT(held[1], held[0]);
    EXPECT_EQ(held[2], held[0]) << "the button's, the close button's, the menu item's and the timer's go";
    EXPECT_FALSE(d->shown("Passing", ""));
    // F1 was the passing window's item's while it was there; it is the help item's again.
    key(Key::F1);
    EXPECT_TRUE(d->shown("Form3", ""));
}

// The photo waits while the swapped position's question is up (the handler that asked is
// suspended); it is made once the answer is given and the handler is done.
class OwnSet : public Page {
protected:
    void questionUp()
    {
        startGame(0, 0);
        d->arrange("1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 15 . 14");
        page().leaveBoxesOpen();
        click("b16");
        ASSERT_TRUE(d->shown("Confirm", ""));
    }
    void answer()
    {
        d->answerBoxes(BoxAnswer::Button, "&Yes");
        d->wait(0);
    }
    std::string made(int shift)
    {
        page().choosePhoto(shift);
        const WebDriver::CustomSet set = page().customSet("готов|\\.$");
        EXPECT_FALSE(set.refused) << set.status;
        return page().customSetFiles();
    }
    static constexpr const char* kWaiting = "когда вы ответите";
};

TEST_F(OwnSet, APhotoChosenWhileAQuestionIsUpIsMadeAfterTheAnswer)
{
    questionUp();
    const std::string before = page().customSetFiles();
    page().choosePhoto(0);
    EXPECT_FALSE(page().customSet(kWaiting).refused);
    EXPECT_EQ(page().customSetFiles(), before) << "nothing written while the question is up";
    answer();
    EXPECT_FALSE(page().customSet("готов").refused);
    EXPECT_NE(page().customSetFiles(), before);
    EXPECT_FALSE(onSetupScreen()) << "the handler went on with the answer";
}

TEST_F(OwnSet, WorkTakingLongerThanHalfASecondShowsItsBarAndCancelLeavesTheSet)
{
    const std::string first = made(0);
    questionUp();
    page().choosePhoto(5);
    EXPECT_FALSE(page().customSet(kWaiting).progress) << "not before half a second";
    d->wait(600);
    EXPECT_TRUE(page().customSet().progress);
    page().cancelCustomSet();
    const WebDriver::CustomSet cancelled = page().customSet("прежний");
    EXPECT_FALSE(cancelled.progress);
    EXPECT_EQ(d->focus(), "Confirm.Yes") << "the box that is still up has its keys again";
    answer();
    EXPECT_EQ(page().customSetFiles(), first);
}

TEST_F(OwnSet, AWriteThatFailsAtTheEighthFileLeavesTheEarlierSetWhole)
{
    startGame(0, 0);
    const std::string first = made(0);
    page().failWritingOnto("custom8.bmp");
    page().choosePhoto(5);
    const WebDriver::CustomSet failed = page().customSet("записано");
    EXPECT_TRUE(failed.refused);
    EXPECT_EQ(failed.status.rfind("Не удаётся записать набор: /custom8.bmp: ", 0), 0u) << failed.status;
    EXPECT_EQ(page().customSetFiles(), first);
}

}  // namespace
}  // namespace test
