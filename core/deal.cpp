// The draws and the four deals, and the arranging phase of a hand deal.
#include "core/board.h"

#include <chrono>
#include <stdexcept>

namespace core {

std::string_view picturePrefix(std::int32_t set)
{
    switch (set) {
    case 0: return "car";
    case 1: return "reef";
    case 2: return "custom";
    }
    // Any number outside 0..2 ends here as an exception, so a caller never builds file names from
    // a missing prefix. The views returned above point at string literals and stay valid after the
    // call.
    throw std::out_of_range("picture set " + std::to_string(set));
}

// Cells must be drawn in ascending order from 1, because only dealt[1..k-1] is compared; numbers
// left from an earlier deal in later cells are ignored.
void Board::drawCell(int k)
{
    // A number equal to an earlier one is thrown away and drawn again.
    for (;;) {
        // The draw is 0-based, so adding 1 gives a tile number from 1 to kTiles.
        const std::int32_t drawn = m_random.draw(kTiles) + 1;
        m_state.dealt[k] = drawn;
        bool repeated = false;
        for (int j = 1; j < k; ++j)
            repeated = repeated || m_state.dealt[j] == drawn;
        if (!repeated)
            return;
    }
}

void Board::dealButtonsAutomatically()
{
    // Reseeding once, before the first draw, makes the whole deal depend only on the clock
    // reading.
    m_random.reseed(m_clock.millisecondsOfDayUtc());
    for (int k = 1; k <= kTiles; ++k) {
        drawCell(k);
        m_window.button(k).setCaption(std::to_string(m_state.dealt[k]));
    }
}

void Board::dealButtonsByHand()
{
    m_window.hideNewGameButton();
    m_window.showStartButton();
    m_state.arranging = 1;
    for (int k = 1; k <= kTiles; ++k)
        m_window.button(k).setCaption(std::to_string(k));
    // The loop above stops at kTiles, so a number left on the hole's button by an earlier game has
    // to be cleared separately.
    m_window.button(kHoleHome).setCaption("");
}

void Board::dealPicturesAutomatically(std::string_view prefix)
{
    const std::string p(prefix);
    m_random.reseed(m_clock.millisecondsOfDayUtc());
    for (int k = 1; k <= kTiles; ++k) {
        drawCell(k);
        PictureCell& cell = m_window.picture(k);
        // The load comes before the tile id is written, so if it throws this cell keeps its old
        // id, though dealt[k] already holds the new number.
        cell.loadPicture(p + std::to_string(m_state.dealt[k]) + ".bmp");
        m_state.tileid[k] = m_state.dealt[k];
        cell.nameTile(m_state.tileid[k]);
    }
    m_window.picture(17).loadPicture(p + "all.bmp");
}

void Board::dealPicturesByHand(std::string_view prefix)
{
    const std::string p(prefix);
    // All the ids, the hole's included, are written before any load can throw.
    for (int k = 1; k <= kCells; ++k)
        m_state.tileid[k] = k;
    m_window.hideNewGameButton();
    m_window.showStartButton();
    m_state.arranging = 1;
    for (int k = 1; k <= kTiles; ++k) {
        PictureCell& cell = m_window.picture(k);
        cell.loadPicture(p + std::to_string(k) + ".bmp");
        cell.nameTile(k);
    }
    m_window.picture(17).loadPicture(p + "all.bmp");
}

void Board::startGame()
{
    // With the flag off, the solved checks start to report.
    m_state.arranging = 0;
    m_window.hideStartButton();
    m_window.showNewGameButton();
}

void StdRandom::reseed(std::uint32_t seed)
{
    m_engine.seed(seed);
}

std::int32_t StdRandom::draw(std::int32_t n)
{
    // Both bounds are inclusive, hence n - 1, and n must be at least 1.
    return std::uniform_int_distribution<std::int32_t>(0, n - 1)(m_engine);
}

std::uint32_t SystemClock::millisecondsOfDayUtc() const
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    // system_clock counts from a UTC midnight, so flooring to days gives today's, and the result
    // stays within 0..86,399,999.
    const auto sinceMidnight = now - floor<days>(now);
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(sinceMidnight).count());
}

}  // namespace core
