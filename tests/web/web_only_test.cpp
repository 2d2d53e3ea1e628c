// What only the page can show: the sounds its audio graph was given, by their length in
// sample frames, with the sound switch; the page's own word when the game did not start;
// that it asked nothing of another host; and that a window's handlers go with it.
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

}  // namespace
}  // namespace test
