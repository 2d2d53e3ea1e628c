// The end-of-game checks made after every click on cell 16, and the return to
// the setup screen from the swapped position.
#include "core/board.h"

namespace core {

bool Board::buttonsSolved() const
{
    for (int k = 1; k <= kTiles; ++k)
        if (m_window.button(k).caption() != std::to_string(k))
            return false;
    return true;
}

bool Board::buttonsSwapped() const
{
    for (int k = 1; k <= 13; ++k)
        if (m_window.button(k).caption() != std::to_string(k))
            return false;
    return m_window.button(14).caption() == "15" && m_window.button(15).caption() == "14";
}

bool Board::picturesSolved() const
{
    for (int k = 1; k <= kTiles; ++k)
        if (m_state.tileid[k] != k)
            return false;
    return true;
}

bool Board::picturesSwapped() const
{
    for (int k = 1; k <= 13; ++k)
        if (m_state.tileid[k] != k)
            return false;
    return m_state.tileid[14] == 15 && m_state.tileid[15] == 14;
}

void Board::checkSolvedButtons()
{
    if (m_state.arranging != 1 && buttonsSolved())
        announceSolved();
}

void Board::checkSwappedButtons()
{
    if (buttonsSwapped())
        askAtSwapped(kClassicBoard);
}

void Board::checkSolvedPictures()
{
    if (m_state.arranging != 1 && picturesSolved())
        announceSolved();
}

void Board::checkSwappedPictures()
{
    if (picturesSwapped())
        askAtSwapped(kPictureBoard);
}

void Board::announceSolved()
{
    m_window.setStatus(kSolvedText);
    if (m_state.soundon == 1)
        m_sounds.success();
}

// Yes, or the box closed by its title bar, leaves the game as it is.
void Board::askAtSwapped(std::int32_t board)
{
    if (m_window.ask(kSwappedQuestion) == kAnswerNo)
        returnToSetup(board);
}

// Unlike "Новая игра" this leaves b16's caption, the sound, "Начать игру" and
// the arranging flag alone: none can need a reset at the swapped position.
void Board::returnToSetup(std::int32_t board)
{
    m_window.showSetupControls();
    m_window.setStatus(kSetupText);
    m_window.hideBevels();
    if (board == kClassicBoard) {
        for (int k = 1; k <= kCells; ++k)
            m_window.button(k).hide();
        m_window.hideNewGameButton();
        return;
    }
    m_window.hideNewGameButton();
    if (m_window.boardKind() == kPictureBoard)
        for (int k = 1; k <= 17; ++k)
            m_window.picture(k).hide();
}

}  // namespace core
