// The game-level tests' fixture.
#include "tests/game/game_test.h"

#include <algorithm>
#include <numeric>

namespace test {

// Sorts its own copy, so the caller's order stays; a missing, repeated or extra number makes the
// comparison fail.
bool isPermutationOf1To15(std::vector<int> numbers)
{
    std::sort(numbers.begin(), numbers.end());
    std::vector<int> expected(15);
    std::iota(expected.begin(), expected.end(), 1);
    return numbers == expected;
}

void GameTest::SetUp()
{
    d = makeDriver();
    d->start();
}

void GameTest::TearDown()
{
    d->stop();
    d.reset();
}

void GameTest::endSplash()
{
    // With the timer off, only the ticks below advance the splash, so its length doesn't depend on
    // real time.
    d->setTimerEnabled(false);
    while (d->state("splashstep") < 10)
        d->tick();
}

// Expects the setup screen to be showing. The set, 0 to 2, counts only when boardKind is 1.
void GameTest::startGame(int boardKind, int dealMode, int set)
{
    // The board kind comes first, because the picture-set group is enabled only for the picture
    // board.
    chooseItem("rgtype", boardKind == 0 ? "Классические" : "Графические");
    chooseItem("rgchoice", dealMode == 0 ? "Автоматически" : "Вручную");
    if (boardKind == 1) {
        const char* const sets[] = {"БМВ", "Коралловый риф", "Пользователя"};
        chooseItem("rgbmp", sets[set]);
    }
    click("BitBtn1");
}

std::vector<std::string> GameTest::captions()
{
    std::vector<std::string> result;
    // Cell k lands at index k - 1, and the hole's caption is an empty string.
    for (int k = 1; k <= 16; ++k)
        result.push_back(text(numbered("b", k)));
    return result;
}

bool GameTest::onSetupScreen()
{
    return shown("rgtype") && shown("rgchoice") && shown("rgbmp") && shown("BitBtn1") && text("Label1") == kSetup &&
           !shown("Bevel1") && !shown("button1") && !shown("Button2");
}

}  // namespace test
