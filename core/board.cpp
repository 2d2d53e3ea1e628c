// The move rule of both board kinds.
#include "core/board.h"

#include <exception>

namespace core {

namespace {

// Up, left, right, down for each cell; 0 where the board ends.
constexpr std::array<std::array<int, 4>, 17> kNeighbours = {{
    {0, 0, 0, 0},
    {0, 0, 2, 5},    {0, 1, 3, 6},    {0, 2, 4, 7},    {0, 3, 0, 8},
    {1, 0, 6, 9},    {2, 5, 7, 10},   {3, 6, 8, 11},   {4, 7, 0, 12},
    {5, 0, 10, 13},  {6, 9, 11, 14},  {7, 10, 12, 15}, {8, 11, 0, 16},
    {9, 0, 14, 0},   {10, 13, 15, 0}, {11, 14, 16, 0}, {12, 15, 0, 0},
}};

}  // namespace

std::array<int, 4> neighboursOf(int k)
{
    return kNeighbours.at(static_cast<std::size_t>(k));
}

Board::Board(GameState& state, Window& window, Sounds& sounds, Random& random, Clock& clock)
    : m_state(state), m_window(window), m_sounds(sounds), m_random(random), m_clock(clock)
{
}

// The click after a move. The move is done by then; on cell 16 an error is
// carried past the end-of-game checks, so a winning move still counts.
void Board::clickSoundAfterMove(int k, std::exception_ptr& carried)
{
    if (m_state.soundon != 1)
        return;
    try {
        m_sounds.click();
    } catch (...) {
        if (k != kHoleHome)
            throw;
        carried = std::current_exception();
    }
}

// Every neighbour is tested, with no early exit: once a tile has moved the
// clicked cell is the hole, so no second neighbour can pass the test.
void Board::clickButton(int k)
{
    std::exception_ptr clickError;
    for (int n : neighboursOf(k)) {
        if (n == 0)
            continue;
        ButtonCell& neighbour = m_window.button(n);
        if (!neighbour.caption().empty())
            continue;
        ButtonCell& clicked = m_window.button(k);
        neighbour.setCaption(clicked.caption());
        clicked.setCaption("");
        neighbour.show();
        clicked.hide();
        clickSoundAfterMove(k, clickError);
    }
    if (k == kHoleHome) {
        checkSolvedButtons();
        checkSwappedButtons();
    }
    if (clickError)
        std::rethrow_exception(clickError);
}

void Board::clickPicture(int k)
{
    std::exception_ptr clickError;
    for (int n : neighboursOf(k)) {
        if (n == 0)
            continue;
        PictureCell& neighbour = m_window.picture(n);
        if (neighbour.shown())
            continue;
        PictureCell& clicked = m_window.picture(k);
        neighbour.copyPictureFrom(clicked);
        m_state.tileid[n] = m_state.tileid[k];
        neighbour.nameTile(m_state.tileid[n]);
        neighbour.show();
        clicked.hide();
        clickSoundAfterMove(k, clickError);
    }
    if (k == kHoleHome) {
        checkSwappedPictures();
        checkSolvedPictures();
    }
    if (clickError)
        std::rethrow_exception(clickError);
}

}  // namespace core
