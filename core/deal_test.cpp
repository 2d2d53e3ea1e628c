// The draws and the four deals: repeated numbers thrown away, one reseed per
// automatic deal, uniform permutations, the hand deals and their arranging
// phase, and a picture that fails to load part-way.
#include "core/board.h"
#include "tests/support/core_fakes.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace core {
namespace {

using fakes::CallLog;
using fakes::FakeLoadError;
using fakes::Game;

constexpr const char* kSolved = "1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 14 15 .";

// 0-based draws with repeats: cell 2 draws a 5 again, cell 3 a 1 and a 5, and
// cell 15 waits through three taken numbers for the one left.
const std::vector<std::int32_t> kDrawsWithRepeats = {
    4,            // cell 1: 5
    4, 0,         // cell 2: 1
    0, 4, 8,      // cell 3: 9
    1, 2, 3, 5, 6, 7, 9, 10, 11, 12, 13,  // cells 4..14: 2 3 4 6 7 8 10 11 12 13 14
    0, 13, 4, 14,  // cell 15: 15
};
// Each tile is an accepted draw plus one: draw 4 gives tile 5 in cell 1, and draw 0 gives tile 1
// in cell 2 after the repeated 4 is thrown away.
constexpr const char* kDealtWithRepeats = "5 1 9 2 / 3 4 6 7 / 8 10 11 12 / 13 14 15 .";
// The same deal indexed by cell number, with entry 0 as filler. It has to stay in step with the
// string above, because the tests compare captions, ids and file names with it.
constexpr std::array<std::int32_t, 16> kDealtNumbers = {0, 5, 1, 9, 2, 3, 4, 6, 7, 8, 10, 11, 12, 13, 14, 15};

TEST(Draws, RepeatedNumbersAreDrawnAgainAfterOneReseedFromTheClock)
{
    Game game;
    game.setButtons(kSolved);
    game.clock.now = 45'296'789;
    game.random.draws.assign(kDrawsWithRepeats.begin(), kDrawsWithRepeats.end());

    game.board.dealButtonsAutomatically();

    EXPECT_EQ(game.buttons(), kDealtWithRepeats);
    EXPECT_EQ(game.state.dealt, kDealtNumbers);
    // The script holds exactly the draws the deal needs. One left over would mean that a repeat
    // was accepted or that a cell was not drawn for.
    EXPECT_TRUE(game.random.draws.empty()) << "a deal stops drawing once cell 15 is dealt";
    EXPECT_EQ(game.random.reseeds, (std::vector<std::uint32_t>{45'296'789}));
    // The reseed must come before the first draw, or cell 1 would still depend on the generator's
    // earlier state.
    EXPECT_EQ(game.random.drawsBeforeFirstReseed, 0);
    // Rejected draws use the full range too. There are 21 draws for 15 cells, so 6 are thrown
    // away: one at cell 2, two at cell 3 and three at cell 15.
    EXPECT_EQ(game.random.ranges, std::vector<std::int32_t>(kDrawsWithRepeats.size(), 15));
    // Each caption is set as its number is drawn; b16 is left as it is.
    CallLog expected;
    for (int k = 1; k <= 15; ++k)
        expected.push_back("b" + std::to_string(k) + " = \"" + std::to_string(kDealtNumbers[k]) + "\"");
    EXPECT_EQ(game.window.log, expected);
}

TEST(Deal, PictureBoardLoadsEachDrawnPieceAndThePreview)
{
    Game game;
    // The hole starts with stale id 9 and so with picture car9.bmp. Both differ from anything the
    // reef deal would put there, which shows below that cell 16 is left alone.
    game.setPictures("1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 14 15 .9");
    game.random.draws.assign(kDrawsWithRepeats.begin(), kDrawsWithRepeats.end());

    game.board.dealPicturesAutomatically("reef");

    for (int k = 1; k <= 15; ++k) {
        SCOPED_TRACE(testing::Message() << "cell " << k);
        EXPECT_EQ(game.window.pictures[k].picture, "reef" + std::to_string(kDealtNumbers[k]) + ".bmp");
        // The end checks read tileid and not the picture, so the id has to name the same piece as
        // the file just loaded.
        EXPECT_EQ(game.state.tileid[k], kDealtNumbers[k]);
        EXPECT_EQ(game.window.pictures[k].tileName, kDealtNumbers[k]);
    }
    EXPECT_EQ(game.state.tileid[16], 9) << "the hole's tile id is not written";
    EXPECT_EQ(game.window.pictures[16].picture, "car9.bmp");
    EXPECT_FALSE(game.window.pictures[16].visible);
    // Picture 17 is the preview of the whole image. It is loaded after the fifteen pieces, hence
    // the check that its load is the last log entry.
    EXPECT_EQ(game.window.pictures[17].picture, "reefall.bmp");
    EXPECT_EQ(game.window.log.back(), "Image17 load reefall.bmp");
    EXPECT_EQ(game.random.reseeds.size(), 1u);
}

TEST(Deal, EveryAutomaticDealReseedsFromTheClock)
{
    Game game;
    game.setButtons(kSolved);
    game.clock.now = 1'000;
    // The script is given as tile numbers from 1, unlike the raw draws above, which count from 0.
    // Without repeats a deal uses exactly fifteen of them.
    game.random.dealing({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    game.board.dealButtonsAutomatically();
    game.clock.now = 86'399'999;
    game.random.dealing({15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1});
    game.board.dealPicturesAutomatically("car");
    EXPECT_EQ(game.random.reseeds, (std::vector<std::uint32_t>{1'000, 86'399'999}));
}

TEST(Deal, SameMillisecondGivesTheSameDeal)
{
    Game game;
    StdRandom random;
    // This board draws from the real generator in place of the scripted one, but shares the game's
    // state, window and clock, so game.buttons() still shows what it deals.
    Board board(game.state, game.window, game.sounds, random, game.clock);
    game.clock.now = 30'000'000;
    board.dealButtonsAutomatically();
    const std::string first = game.buttons();
    board.dealButtonsAutomatically();
    EXPECT_EQ(game.buttons(), first);
    // One step of the clock changes the seed, and with it the deal. The two deals before it shared
    // a reading, so the second reseed restarted the same sequence.
    game.clock.now += 1;
    board.dealButtonsAutomatically();
    EXPECT_NE(game.buttons(), first);
}

// Whether a permutation of cells 1..15 is even: half of all deals are, and only they can be solved.
bool isEven(const std::array<std::int32_t, 16>& dealt)
{
    // An inversion is a larger tile in an earlier cell. The order 1..13, 15, 14 has one, so it is
    // odd, which is the swapped position that cannot be solved. The hole is in cell 16 after a
    // deal and needs no term of its own.
    int inversions = 0;
    for (int i = 1; i <= 15; ++i)
        for (int j = i + 1; j <= 15; ++j)
            inversions += dealt[i] > dealt[j] ? 1 : 0;
    return inversions % 2 == 0;
}

// Fixed clock readings make the run repeatable, so the generous bounds never flake.
TEST(Deal, AutomaticDealsAreUniformPermutationsWithTheHoleInCell16)
{
    // Each of the 15 tiles is then expected 4500 / 15 = 300 times in each cell, enough for the
    // chi-square sum below to be meaningful.
    constexpr int kDeals = 4'500;
    Game game;
    game.setButtons(kSolved);
    StdRandom random;
    Board board(game.state, game.window, game.sounds, random, game.clock);
    std::array<std::array<int, 16>, 16> count{};  // [cell][tile]
    int even = 0;
    game.clock.now = 43'200'000;
    for (int d = 0; d < kDeals; ++d) {
        // The clock moves on by 1 to 7 before each deal. It must not stand still, because an equal
        // reading would repeat the previous deal and the counts would no longer be independent
        // samples.
        game.clock.now += 1 + d % 7;
        board.dealButtonsAutomatically();
        std::set<int> tiles;
        std::array<std::int32_t, 16> dealt{};
        for (int k = 1; k <= 15; ++k) {
            dealt[k] = std::stoi(game.window.buttons[k].text);
            tiles.insert(dealt[k]);
            ++count[k][dealt[k]];
        }
        // Fifteen distinct values with minimum 1 and maximum 15 can only be a permutation of
        // 1..15. The fatal assertions end the run at the first bad deal instead of reporting
        // thousands.
        ASSERT_EQ(tiles.size(), 15u) << "deal " << d << ": " << game.buttons();
        ASSERT_EQ(*tiles.begin(), 1);
        ASSERT_EQ(*tiles.rbegin(), 15);
        ASSERT_EQ(game.window.buttons[16].text, "");
        ASSERT_FALSE(game.window.buttons[16].visible);
        even += isEven(dealt) ? 1 : 0;
    }
    // Chi-square over where each tile lands: 196 degrees of freedom, so about
    // 196 ± 20 for a uniform deal; a skew towards any cell goes far beyond 320.
    const double expected = kDeals / 15.0;
    // Every cell and every tile is counted once per deal, so the rows and columns of the table
    // have fixed sums, which leaves 14 * 14 = 196 free entries. A tile seen 330 times in a cell
    // instead of 300 adds 30 * 30 / 300 = 3.
    double chiSquare = 0;
    for (int k = 1; k <= 15; ++k)
        for (int t = 1; t <= 15; ++t)
            chiSquare += (count[k][t] - expected) * (count[k][t] - expected) / expected;
    EXPECT_LT(chiSquare, 320.0);
    // Even deals: 2250 ± 34 when uniform.
    EXPECT_NEAR(even, kDeals / 2, 5 * std::sqrt(kDeals) / 2);
}

TEST(HandDeal, ClassicBoardStartsSolvedInTheArrangingPhase)
{
    Game game;
    game.setButtons("3 7 1 . / 5 6 2 8 / 9 10 11 12 / 13 14 15 4");
    // The window has shown b1..b15 before dealing; b16 stays hidden.
    for (int k = 1; k <= 15; ++k)
        game.window.buttons[k].visible = true;
    game.window.buttons[16].visible = false;
    game.window.newGameShown = true;

    game.board.dealButtonsByHand();

    EXPECT_EQ(game.buttons(), "1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 14 15 .");
    // The flag holds back the solved check. The hand deal starts from the solved order, so without
    // it a click on cell 16 would congratulate the player before anything had been arranged.
    EXPECT_EQ(game.state.arranging, 1);
    EXPECT_FALSE(game.window.newGameShown);
    EXPECT_TRUE(game.window.startShown);
    // The order is fixed, so a hand deal has no use for the generator.
    EXPECT_TRUE(game.random.reseeds.empty());
}

TEST(HandDeal, PictureBoardLoadsEveryPieceFromItsOwnNumber)
{
    Game game;
    game.setPictures("3 7 1 4 / 5 6 2 8 / 9 10 11 12 / 13 14 15 .0");
    // The ids start out scrambled to match the pictures, with 0 for the hole, so every wrong entry
    // has to be rewritten.
    game.state.tileid = {0, 3, 7, 1, 4, 5, 6, 2, 8, 9, 10, 11, 12, 13, 14, 15, 0};
    game.window.newGameShown = true;

    game.board.dealPicturesByHand("custom");

    for (int k = 1; k <= 15; ++k) {
        SCOPED_TRACE(testing::Message() << "cell " << k);
        EXPECT_EQ(game.window.pictures[k].picture, "custom" + std::to_string(k) + ".bmp");
        EXPECT_EQ(game.window.pictures[k].tileName, k);
    }
    // The hand deal also writes 16 into the hole's entry, whereas the automatic deal leaves that
    // id as it was.
    EXPECT_EQ(game.tileids(), "1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 14 15 16");
    EXPECT_EQ(game.window.pictures[17].picture, "customall.bmp");
    EXPECT_EQ(game.state.arranging, 1);
    EXPECT_FALSE(game.window.newGameShown);
    EXPECT_TRUE(game.window.startShown);
    EXPECT_TRUE(game.random.reseeds.empty());
    // The buttons change over before the first picture is loaded, so a load that throws finds the
    // arranging phase already showing.
    EXPECT_EQ(game.window.log[0], "button1 hide");
    EXPECT_EQ(game.window.log[1], "Button2 show");
    EXPECT_EQ(game.window.log[2], "Image1 load custom1.bmp");
}

TEST(HandDeal, StartGameEndsTheArrangingPhase)
{
    Game game;
    game.setButtons(kSolved);
    game.board.dealButtonsByHand();
    game.board.startGame();
    // With the flag back at 0, the next click on cell 16 runs the solved check again.
    EXPECT_EQ(game.state.arranging, 0);
    EXPECT_FALSE(game.window.startShown);
    EXPECT_TRUE(game.window.newGameShown);
}

// The previous game's board: car pieces in order, each with its tile id.
void previousPictureGame(Game& game)
{
    // The car pieces mark what a failed deal did not reach, since the tests then load reef or
    // custom files over them.
    game.setPictures("1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 14 15 .");
    game.window.pictures[17].picture = "carall.bmp";
}

// Which load fails: a cell's, 17 for the preview's.
constexpr int kFailingCells[] = {1, 5, 9, 15, 17};

TEST(PictureLoadFailure, AutomaticDealStopsAtTheFailingCell)
{
    for (int failing : kFailingCells) {
        SCOPED_TRACE(testing::Message() << "failing cell " << failing);
        Game game;
        previousPictureGame(game);
        // The reversed order puts tile 16 - k in cell k, so a new id differs from the old one
        // everywhere but in cell 8, where the file prefix still tells them apart.
        game.random.dealing({15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1});
        // The file to fail follows from the deal: cell 5 gets tile 11, so reef11.bmp fails there.
        const std::string file = failing == 17 ? "reefall.bmp" : "reef" + std::to_string(16 - failing) + ".bmp";
        game.window.failLoading(file);

        try {
            game.board.dealPicturesAutomatically("reef");
            // This failure is not fatal, so the state checks below still run. The exception is
            // caught by hand because its message is compared as well.
            ADD_FAILURE() << "the deal went through";
        } catch (const FakeLoadError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open file " + file);
        }

        for (int k = 1; k <= 15; ++k) {
            SCOPED_TRACE(testing::Message() << "cell " << k);
            // With cell 5 failing, cells 1 to 4 hold tiles 15 to 12 and cells 5 to 15 keep the car
            // game. The failing cell keeps its old id too, so the id may be written only after its
            // picture has loaded.
            const bool dealt = k < failing;
            EXPECT_EQ(game.window.pictures[k].picture,
                      dealt ? "reef" + std::to_string(16 - k) + ".bmp" : "car" + std::to_string(k) + ".bmp");
            EXPECT_EQ(game.state.tileid[k], dealt ? 16 - k : k);
        }
        EXPECT_EQ(game.window.pictures[17].picture, "carall.bmp");
        EXPECT_EQ(game.window.log.back(), "Image" + std::to_string(failing) + " load " + file);
        // Drawing and loading alternate cell by cell: a failure at cell 5 has used five numbers
        // and leaves ten. The preview comes after all fifteen draws, so its failure leaves none.
        EXPECT_EQ(game.random.draws.size(), static_cast<std::size_t>(failing == 17 ? 0 : 15 - failing))
            << "no draw after the failing cell";
    }
}

TEST(PictureLoadFailure, HandDealHasWrittenEveryTileIdBeforeItStops)
{
    for (int failing : kFailingCells) {
        SCOPED_TRACE(testing::Message() << "failing cell " << failing);
        Game game;
        previousPictureGame(game);
        game.state.tileid = {0, 3, 7, 1, 4, 5, 6, 2, 8, 9, 10, 11, 12, 13, 14, 15, 0};
        const std::string file = failing == 17 ? "customall.bmp" : "custom" + std::to_string(failing) + ".bmp";
        game.window.failLoading(file);

        EXPECT_THROW(game.board.dealPicturesByHand("custom"), FakeLoadError);

        for (int k = 1; k <= 15; ++k) {
            SCOPED_TRACE(testing::Message() << "cell " << k);
            // Pictures are replaced in cell order up to the failure, so with cell 9 failing, cells
            // 1 to 8 are custom and the rest are still car.
            EXPECT_EQ(game.window.pictures[k].picture,
                      (k < failing ? "custom" : "car") + std::to_string(k) + ".bmp");
        }
        // The ids are complete even when the very first load fails, so they are all written before
        // any picture. After a failure they can describe a solved board under a mixture of two
        // picture sets.
        EXPECT_EQ(game.tileids(), "1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 14 15 16");
        EXPECT_EQ(game.window.pictures[17].picture, "carall.bmp");
        // The exception does not undo the arranging phase: the flag and both buttons stay as the
        // deal set them.
        EXPECT_EQ(game.state.arranging, 1);
        EXPECT_TRUE(game.window.startShown);
        EXPECT_FALSE(game.window.newGameShown);
    }
}

TEST(PicturePrefix, NamesTheThreeSets)
{
    EXPECT_EQ(picturePrefix(0), "car");
    EXPECT_EQ(picturePrefix(1), "reef");
    EXPECT_EQ(picturePrefix(2), "custom");
    // An index just outside either end throws, so it cannot turn into a file name prefix.
    EXPECT_THROW(picturePrefix(3), std::out_of_range);
    EXPECT_THROW(picturePrefix(-1), std::out_of_range);
}

}  // namespace
}  // namespace core
