// The solved and swapped checks after a click on cell 16, the answers to the
// question, the return to the setup screen, and a click sound that fails on
// the winning move.
#include "core/board.h"
#include "tests/support/core_fakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace core {
namespace {

using fakes::CallLog;
using fakes::FakeSoundError;
using fakes::Game;
using fakes::kBothKinds;
using fakes::kindName;

constexpr const char* kSolved = "1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 14 15 .";
constexpr const char* kSwapped = "1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 15 14 .";
// One click on cell 16 from the end positions; the hole keeps the id of the tile that left it.
constexpr const char* kLastTileInto15 = "1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 14 .15 15";
constexpr const char* kLastTileInto12 = "1 2 3 4 / 5 6 7 8 / 9 10 11 .12 / 13 14 15 12";
constexpr const char* kSwappedTileInto15 = "1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 15 .14 14";

const std::string kCongratulations = "Поздравляю!";
const std::string kSetup = "Выберите тип игры и нажмите ОК";
const std::string kQuestion = "К сожалению, эту комбинацию нельзя разложить.\r\nХотите продолжить игру?";

TEST(Solved, LastMoveOutOfCell16Congratulates)
{
    for (std::int32_t kind : kBothKinds) {
        for (const char* before : {kLastTileInto15, kLastTileInto12}) {
            for (std::int32_t soundon : {0, 1}) {
                SCOPED_TRACE(testing::Message() << kindName(kind) << ", " << before << ", soundon " << soundon);
                Game game;
                game.window.kind = kind;
                game.set(before);
                game.state.soundon = soundon;

                game.click(16);

                EXPECT_EQ(game.cells(), kSolved);
                EXPECT_EQ(game.window.status, kCongratulations);
                EXPECT_EQ(game.sounds.successes, soundon == 1 ? 1 : 0);
                if (soundon == 1) {
                    const CallLog& log = game.window.log;
                    EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()),
                              (CallLog{"status \"" + kCongratulations + "\"", "success"}));
                }
                EXPECT_TRUE(game.window.questions.empty());

                // The game goes on, and solving it again congratulates again.
                game.window.status.clear();
                game.click(15);
                game.click(16);
                EXPECT_EQ(game.window.status, kCongratulations);
                EXPECT_EQ(game.sounds.successes, soundon == 1 ? 2 : 0);
            }
        }
    }
}

TEST(Arranging, SkipsTheSolvedCheckUntilTheGameStarts)
{
    for (std::int32_t kind : kBothKinds) {
        SCOPED_TRACE(kindName(kind));
        Game game;
        game.window.kind = kind;
        game.set(kLastTileInto15);
        game.state.arranging = 1;
        game.click(16);
        EXPECT_EQ(game.cells(), kSolved);
        EXPECT_EQ(game.window.status, "");
        EXPECT_EQ(game.sounds.successes, 0);

        game.board.startGame();
        game.click(15);
        EXPECT_EQ(game.window.status, "") << "only a click on cell 16 checks";
        game.click(16);
        EXPECT_EQ(game.window.status, kCongratulations);
    }
}

TEST(Arranging, StillAsksAtTheSwappedPosition)
{
    for (std::int32_t kind : kBothKinds) {
        SCOPED_TRACE(kindName(kind));
        Game game;
        game.window.kind = kind;
        game.set(kSwappedTileInto15);
        game.state.arranging = 1;
        game.click(16);
        EXPECT_EQ(game.window.questions.size(), 1u);
    }
}

// A click can reach cell 16 with nothing beside it to move into: the checks run all the same.
TEST(Checks, RunWhenTheClickOnCell16MovesNothing)
{
    struct Case {
        std::int32_t kind;
        const char* board;
    };
    const Case cases[] = {
        {kClassicBoard, kSolved},
        // Image16 shown before the first picture game: a board with no hole.
        {kPictureBoard, "1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 14 15 16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kindName(c.kind));
        Game game;
        game.window.kind = c.kind;
        game.set(c.board);
        game.click(16);
        EXPECT_EQ(game.cells(), c.board);
        EXPECT_EQ(game.sounds.clicks, 0);
        EXPECT_EQ(game.window.status, kCongratulations);

        game.set(kSwapped);
        game.click(16);
        EXPECT_EQ(game.window.questions.size(), 1u);
    }
}

// Positions a player reaches with every cell the checks read right but one: a check
// that starts at cell 2 or stops one cell early would end the game on them.
TEST(Checks, ReadEveryCellFrom1)
{
    struct Case {
        std::int32_t kind;
        const char* board;
    };
    const Case cases[] = {
        // Tile 1 in cell 16, the hole in cell 1 (its stale id that of the tile beside it).
        {kClassicBoard, ". 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 14 15 1"},
        {kPictureBoard, ".2 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 14 15 1"},
        {kClassicBoard, ". 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 15 14 1"},
        {kPictureBoard, ".5 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 15 14 1"},
        // Swapped but for cell 13, whose tile is in cell 16.
        {kClassicBoard, "1 2 3 4 / 5 6 7 8 / 9 10 11 12 / . 15 14 13"},
        {kPictureBoard, "1 2 3 4 / 5 6 7 8 / 9 10 11 12 / .15 15 14 13"},
        // Tile 14 has just left cell 14 for cell 15, so tileid 1..14 reads solved.
        {kPictureBoard, "1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 .14 14 15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << kindName(c.kind) << ", " << c.board);
        Game game;
        game.window.kind = c.kind;
        game.set(c.board);
        game.click(16);
        EXPECT_EQ(game.window.status, "");
        EXPECT_TRUE(game.window.questions.empty());
    }
}

// "Новая игра" that fails to reopen the click sound has emptied b16's caption with the
// hole in cell 15: the click on b16 then moves no number into cell 15.
TEST(Checks, ReadCell15OnTheClassicBoard)
{
    Game game;
    game.set("1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 14 . 15");
    game.window.buttons[16].text.clear();
    game.click(16);
    EXPECT_EQ(game.cells(), "1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 14 [] .");
    EXPECT_EQ(game.window.status, "");
}

TEST(Checks, DealtEndPositionWaitsForATileToLeaveCell16AndComeBack)
{
    for (std::int32_t kind : kBothKinds) {
        SCOPED_TRACE(kindName(kind));
        Game game;
        game.window.kind = kind;
        game.set(kSolved);
        game.random.dealing({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
        game.random.dealing({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 14});
        const auto deal = [&] {
            if (kind == kPictureBoard)
                game.board.dealPicturesAutomatically("car");
            else
                game.board.dealButtonsAutomatically();
        };

        deal();
        EXPECT_EQ(game.window.status, "");
        EXPECT_EQ(game.sounds.successes, 0);
        game.click(15);
        game.click(16);
        EXPECT_EQ(game.window.status, kCongratulations);

        game.window.status.clear();
        deal();
        EXPECT_EQ(game.cells(), kSwapped);
        EXPECT_TRUE(game.window.questions.empty());
        game.click(15);
        game.click(16);
        EXPECT_EQ(game.window.questions.size(), 1u);
    }
}

// Random play near the end positions, against a board the test keeps itself:
// a click on cell 16 congratulates exactly when the board is solved and asks
// exactly when 14 and 15 are swapped, whatever the hole's stale tile id says.
TEST(Checks, ReportOnlyTheRealEndPositionsInRandomPlay)
{
    for (std::int32_t kind : kBothKinds) {
        SCOPED_TRACE(kindName(kind));
        std::mt19937 walk(20'261'222);
        int solvedReports = 0;
        int questions = 0;
        for (int episode = 0; episode < 2'000; ++episode) {
            Game game;
            game.window.kind = kind;
            const bool fromSwapped = episode % 2 == 1;
            std::array<int, 17> tile = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0};
            if (fromSwapped)
                std::swap(tile[14], tile[15]);
            game.set(fromSwapped ? "1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 15 14 .0"
                                 : "1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 14 15 .16");
            int hole = 16;
            for (int step = 0; step < 14; ++step) {
                // Mostly a tile beside the hole, sometimes any tile, often cell 16.
                int k = 0;
                const int choice = static_cast<int>(walk() % 8);
                if (choice < 2 && hole != 16) {
                    k = 16;
                } else if (choice < 6) {
                    std::vector<int> beside;
                    for (int n : neighboursOf(hole))
                        if (n != 0)
                            beside.push_back(n);
                    k = beside[walk() % beside.size()];
                } else {
                    do
                        k = static_cast<int>(walk() % 16) + 1;
                    while (k == hole);
                }
                const auto around = neighboursOf(k);
                if (std::find(around.begin(), around.end(), hole) != around.end()) {
                    tile[hole] = tile[k];
                    tile[k] = 0;
                    hole = k;
                }
                bool solved = true;
                bool swapped = tile[14] == 15 && tile[15] == 14;
                for (int c = 1; c <= 15; ++c) {
                    solved = solved && tile[c] == c;
                    swapped = swapped && (c >= 14 || tile[c] == c);
                }
                game.window.status.clear();
                game.window.questions.clear();

                game.click(k);

                ASSERT_EQ(game.window.status == kCongratulations, k == 16 && solved)
                    << "episode " << episode << ", step " << step << ": " << game.cells();
                ASSERT_EQ(game.window.questions.size(), k == 16 && swapped ? 1u : 0u)
                    << "episode " << episode << ", step " << step << ": " << game.cells();
                solvedReports += game.window.status == kCongratulations ? 1 : 0;
                questions += static_cast<int>(game.window.questions.size());
            }
        }
        // The walk has to reach both end positions for the test to mean anything.
        EXPECT_GT(solvedReports, 100);
        EXPECT_GT(questions, 100);
    }
}

TEST(Swapped, OnlyNoLeavesTheGame)
{
    for (std::int32_t kind : kBothKinds) {
        for (std::int32_t answer : {kAnswerYes, kAnswerNo, kAnswerClosed}) {
            SCOPED_TRACE(testing::Message() << kindName(kind) << ", answer " << answer);
            Game game;
            game.window.kind = kind;
            game.set(kSwappedTileInto15);
            game.window.newGameShown = true;
            game.window.answer = answer;

            game.click(16);

            EXPECT_EQ(game.window.questions, std::vector<std::string>{kQuestion});
            EXPECT_EQ(game.window.status, answer == kAnswerNo ? kSetup : "");
            EXPECT_EQ(game.window.setupShown, answer == kAnswerNo);
            EXPECT_EQ(game.window.newGameShown, answer != kAnswerNo);
            EXPECT_EQ(game.window.bevelsShown, answer != kAnswerNo);
            if (answer == kAnswerNo)
                continue;
            EXPECT_EQ(game.cells(), kSwapped);
            // Moving tile 14 out of cell 15 and back asks again.
            game.click(15);
            game.click(16);
            EXPECT_EQ(game.window.questions.size(), 2u);
        }
    }
}

// After No: the setup controls, the status, the bevels, then the board's own
// controls. b16's caption, the sounds, Button2 and the arranging flag stay.
TEST(Swapped, NoReturnsToTheSetupScreen)
{
    struct Case {
        const char* name;
        std::int32_t board;      // whose cell 16 was clicked
        std::int32_t boardKind;  // what the board-kind group says
        CallLog hidden;          // what the return hides after the bevels
    };
    CallLog classic;
    for (int k = 1; k <= 16; ++k)
        classic.push_back("b" + std::to_string(k) + " hide");
    classic.push_back("button1 hide");
    CallLog pictures = {"button1 hide"};
    for (int k = 1; k <= 17; ++k)
        pictures.push_back("Image" + std::to_string(k) + " hide");
    const Case cases[] = {
        {"classic board", kClassicBoard, kClassicBoard, classic},
        {"picture board", kPictureBoard, kPictureBoard, pictures},
        {"picture board, group on classic", kPictureBoard, kClassicBoard, {"button1 hide"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game game;
        game.window.kind = c.board;
        game.set(kSwappedTileInto15);
        game.window.kind = c.boardKind;
        game.window.pictures[17].visible = true;
        game.window.newGameShown = true;
        game.window.startShown = true;
        game.state.arranging = 1;
        game.window.answer = kAnswerNo;

        if (c.board == kPictureBoard)
            game.board.clickPicture(16);
        else
            game.board.clickButton(16);

        const CallLog& log = game.window.log;
        const auto asked = std::find(log.begin(), log.end(), "ask");
        ASSERT_NE(asked, log.end());
        CallLog expected = {"ask", "setup show", "status \"" + kSetup + "\"", "bevels hide"};
        expected.insert(expected.end(), c.hidden.begin(), c.hidden.end());
        EXPECT_EQ(CallLog(asked, log.end()), expected);
        EXPECT_EQ(game.sounds.clicks, 1);
        EXPECT_EQ(game.sounds.successes, 0);
        EXPECT_TRUE(game.window.startShown);
        EXPECT_EQ(game.state.arranging, 1);
        EXPECT_EQ(game.window.buttons[16].text, "");
    }
}

// The two end positions exclude each other, so only a question that changes
// the board while it is open shows which check comes first.
TEST(Checks, ClassicChecksSolvedFirstPictureChecksSwappedFirst)
{
    for (std::int32_t kind : kBothKinds) {
        SCOPED_TRACE(kindName(kind));
        Game game;
        game.window.kind = kind;
        game.set(kSwappedTileInto15);
        game.window.onAsk = [&game] { game.set(kSolved); };
        game.click(16);
        EXPECT_EQ(game.window.questions.size(), 1u);
        EXPECT_EQ(game.window.status, kind == kPictureBoard ? kCongratulations : "");
    }
}

TEST(ClickSoundFailure, OnCell16TheChecksRunAndTheErrorFollowsOnce)
{
    for (std::int32_t kind : kBothKinds) {
        SCOPED_TRACE(kindName(kind));
        Game game;
        game.window.kind = kind;
        game.set(kLastTileInto15);
        game.sounds.clickFails = true;

        EXPECT_THROW(game.click(16), FakeSoundError);

        EXPECT_EQ(game.cells(), kSolved);
        EXPECT_EQ(game.window.status, kCongratulations);
        EXPECT_EQ(game.sounds.clicks, 1);
        EXPECT_EQ(game.sounds.successes, 1);
    }
}

TEST(ClickSoundFailure, OnCell16TheSwappedQuestionStillComes)
{
    for (std::int32_t kind : kBothKinds) {
        SCOPED_TRACE(kindName(kind));
        Game game;
        game.window.kind = kind;
        game.set(kSwappedTileInto15);
        game.sounds.clickFails = true;
        game.window.answer = kAnswerNo;

        EXPECT_THROW(game.click(16), FakeSoundError);

        EXPECT_EQ(game.window.questions.size(), 1u);
        EXPECT_EQ(game.window.status, kSetup);
        EXPECT_TRUE(game.window.setupShown);
    }
}

}  // namespace
}  // namespace core
