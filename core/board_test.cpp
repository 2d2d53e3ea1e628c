// The move rule of both board kinds: which clicks move a tile, what a move
// leaves in the cells and in tileid, and when the click sounds.
#include "core/board.h"
#include "tests/support/core_fakes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace core {
namespace {

using fakes::CallLog;
using fakes::FakeSoundError;
using fakes::Game;
using fakes::kBothKinds;
using fakes::kindName;
using fakes::layoutOf;

// Neighbours by the cells' places on screen, independent of the core's table.
bool adjacent(int a, int b)
{
    // Cells count from 1, so 1 is taken off before dividing into rows of four. Cells 4 and 5 give
    // rows |0 - 1| = 1 and columns |3 - 0| = 3, a sum of 4, so the row edge does not count as
    // touching.
    const int rows = std::abs((a - 1) / 4 - (b - 1) / 4);
    const int columns = std::abs((a - 1) % 4 - (b - 1) % 4);
    return rows + columns == 1;
}

// Tiles 1..15 in reading order around the hole; the hole's stale tile id is 99.
std::vector<std::string> boardWithHoleAt(int hole)
{
    std::vector<std::string> cells;
    int tile = 1;
    // The tile number advances only when a tile is placed. With the hole at 3 the cells read 1, 2,
    // .99, 3, and cell 16 gets 15.
    for (int k = 1; k <= 16; ++k)
        cells.push_back(k == hole ? ".99" : std::to_string(tile++));
    return cells;
}

// The board is taken by value, so the caller's copy keeps the hole's ".99" while the result has
// the bare dot that the shown cells are compared with.
std::vector<std::string> shownCells(std::vector<std::string> cells)
{
    for (std::string& c : cells)
        if (c[0] == '.')
            c.resize(1);  // the dot alone
    return cells;
}

TEST(Neighbours, UpLeftRightDownWithoutWrapBetweenRows)
{
    for (int k = 1; k <= 16; ++k) {
        SCOPED_TRACE(testing::Message() << "cell " << k);
        // A 0 stands for a missing neighbour and keeps its place in the order: cell 4 gives {0, 3,
        // 0, 8} and cell 13 gives {9, 0, 14, 0}.
        const std::array<int, 4> expected = {
            k > 4 ? k - 4 : 0,
            (k - 1) % 4 != 0 ? k - 1 : 0,
            k % 4 != 0 ? k + 1 : 0,
            k <= 12 ? k + 4 : 0,
        };
        EXPECT_EQ(neighboursOf(k), expected);
    }
}

// Every cell clicked with the hole in every other cell: in a neighbour the tile
// slides, anywhere else (the 4/5, 8/9 and 12/13 row edges included) nothing happens.
TEST(MoveRule, EveryClickWithTheHoleInEveryOtherCell)
{
    for (std::int32_t kind : kBothKinds) {
        for (int hole = 1; hole <= 16; ++hole) {
            for (int clicked = 1; clicked <= 16; ++clicked) {
                if (clicked == hole)
                    continue;
                SCOPED_TRACE(testing::Message()
                             << kindName(kind) << ", hole " << hole << ", click " << clicked);
                Game game;
                game.window.kind = kind;
                const std::vector<std::string> before = boardWithHoleAt(hole);
                game.set(layoutOf(before));
                // The hole was skipped above, so this is a plain number that std::stoi can read,
                // not ".99".
                const std::string tile = before[static_cast<std::size_t>(clicked - 1)];

                game.click(clicked);

                std::vector<std::string> after = shownCells(before);
                const bool slides = adjacent(hole, clicked);
                if (slides)
                    std::swap(after[static_cast<std::size_t>(hole - 1)],
                              after[static_cast<std::size_t>(clicked - 1)]);
                EXPECT_EQ(game.cells(), layoutOf(after));
                EXPECT_EQ(game.sounds.clicks, slides ? 1 : 0);
                if (kind == kPictureBoard) {
                    // The cell left behind keeps its picture and its tile id.
                    EXPECT_EQ(game.state.tileid[clicked], std::stoi(tile));
                    EXPECT_EQ(game.window.pictures[clicked].picture, "car" + tile + ".bmp");
                    // The id 99 belongs to no tile, so it shows whether the hole's entry was
                    // written: a slide replaces it with the moved tile's id, and a click elsewhere
                    // must leave it.
                    EXPECT_EQ(game.state.tileid[hole], slides ? std::stoi(tile) : 99);
                    if (slides) {
                        EXPECT_EQ(game.window.pictures[hole].tileName, std::stoi(tile));
                    }
                }
            }
        }
    }
}

// The tile is in place before its old cell is hidden, and the sound comes last.
TEST(MoveRule, TileAboveTheHoleSlidesDown)
{
    Game game;
    game.setButtons("1 2 3 4 / 5 6 . 7 / 8 9 10 11 / 12 13 14 15");
    game.click(3);
    EXPECT_EQ(game.buttons(), "1 2 . 4 / 5 6 3 7 / 8 9 10 11 / 12 13 14 15");
    EXPECT_EQ(game.window.log, (CallLog{"b7 = \"3\"", "b3 = \"\"", "b7 show", "b3 hide", "click"}));

    // The hole carries stale id 7, the same as the tile in cell 8, so the copy from Image3 has to
    // overwrite it with 3.
    game.setPictures("1 2 3 4 / 5 6 .7 7 / 8 9 10 11 / 12 13 14 15");
    game.click(3);
    EXPECT_EQ(game.pictures(), "1 2 . 4 / 5 6 3 7 / 8 9 10 11 / 12 13 14 15");
    EXPECT_EQ(game.window.log, (CallLog{"Image7 copy Image3", "Image7 show", "Image3 hide", "click"}));
}

// Tile 9 goes up from cell 16 to cell 12 and replaces the stale 3 there. Id 9 then stands in both
// cells, so tileid alone cannot tell which of them is the hole.
TEST(MoveRule, HoleKeepsTheTileIdOfTheTileThatLeftIt)
{
    Game game;
    game.setPictures("1 2 3 4 / 5 6 7 8 / 10 11 12 .3 / 13 14 15 9");
    game.click(16);
    EXPECT_EQ(game.pictures(), "1 2 3 4 / 5 6 7 8 / 10 11 12 9 / 13 14 15 .");
    EXPECT_EQ(game.tileids(), "1 2 3 4 / 5 6 7 8 / 10 11 12 9 / 13 14 15 9");
    EXPECT_EQ(game.window.pictures[16].picture, "car9.bmp");
}

TEST(MoveSound, PlaysOnlyWhenSoundIsExactlyOne)
{
    for (std::int32_t kind : kBothKinds) {
        // The values 2 and -1 separate a test for exactly 1 from a test for any nonzero value.
        for (std::int32_t soundon : {0, 1, 2, -1}) {
            SCOPED_TRACE(testing::Message() << kindName(kind) << ", soundon " << soundon);
            Game game;
            game.window.kind = kind;
            game.set("1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 14 . 15");
            game.state.soundon = soundon;
            game.click(14);
            EXPECT_EQ(game.cells(), "1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 . 14 15");
            EXPECT_EQ(game.sounds.clicks, soundon == 1 ? 1 : 0);
        }
    }
}

TEST(MoveSound, FollowsTheSwitchBetweenClicks)
{
    for (std::int32_t kind : kBothKinds) {
        SCOPED_TRACE(kindName(kind));
        Game game;
        game.window.kind = kind;
        // The bottom row goes from "13 14 . 15" to "13 . 14 15", then ". 13 14 15", and the last
        // click brings tile 13 back to cell 13. Only that third move may add to the count.
        game.set("1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 14 . 15");
        game.state.soundon = 0;
        game.click(14);
        game.click(13);
        EXPECT_EQ(game.sounds.clicks, 0);
        game.state.soundon = 1;
        game.click(14);
        EXPECT_EQ(game.sounds.clicks, 1);
        EXPECT_EQ(game.cells(), "1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 . 14 15");
    }
}

// The sound follows the move, so its exception finds tile 11 already in cell 12 and nothing is
// rolled back. The fake counts the failed attempt, so a count of 1 also rules out a retry. Cell 11
// is clicked because a click on cell 16 has to run the end checks before the error gets out.
TEST(ClickSoundFailure, AwayFromCell16TheMoveStandsAndTheErrorPropagates)
{
    for (std::int32_t kind : kBothKinds) {
        SCOPED_TRACE(kindName(kind));
        Game game;
        game.window.kind = kind;
        game.set("1 2 3 4 / 5 6 7 8 / 9 10 11 . / 13 14 15 12");
        game.sounds.clickFails = true;
        EXPECT_THROW(game.click(11), FakeSoundError);
        EXPECT_EQ(game.cells(), "1 2 3 4 / 5 6 7 8 / 9 10 . 11 / 13 14 15 12");
        EXPECT_EQ(game.sounds.clicks, 1);
    }
}

}  // namespace
}  // namespace core
