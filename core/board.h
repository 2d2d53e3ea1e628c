// The puzzle's rules: cells and neighbours, the move rule of both board kinds,
// the four deals and the end-of-game checks, written against small interfaces
// to the window's controls.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <random>
#include <string>
#include <string_view>

#include "platform/answers.h"  // constants alone: the core links nothing of the platform

namespace core {

// Cells are numbered 1..16 row by row from the top left; the hole's home is 16.
constexpr int kCells = 16;
constexpr int kTiles = 15;
constexpr int kHoleHome = 16;

constexpr int rowOf(int k) { return (k - 1) / 4; }     // k in 1..16
constexpr int columnOf(int k) { return (k - 1) % 4; }  // k in 1..16

// Neighbours of cell k as up, left, right, down; 0 where the board ends (no wrap between rows).
std::array<int, 4> neighboursOf(int k);  // k in 1..16

// Board kinds (item index of the board-kind group) and deal modes (of the deal group).
constexpr std::int32_t kClassicBoard = 0;
constexpr std::int32_t kPictureBoard = 1;
constexpr std::int32_t kAutomaticDeal = 0;
constexpr std::int32_t kHandDeal = 1;

// Answers of the confirmation box, as the platform's box gives them.
using platform::kAnswerClosed;
using platform::kAnswerNo;
using platform::kAnswerYes;

// The texts the rules show.
inline constexpr std::string_view kSolvedText = "Поздравляю!";
inline constexpr std::string_view kSetupText = "Выберите тип игры и нажмите ОК";
inline constexpr std::string_view kSwappedQuestion =
    "К сожалению, эту комбинацию нельзя разложить.\r\nХотите продолжить игру?";

// File-name prefix of a picture set by the item index of the picture-set group:
// 0 "car", 1 "reef", 2 "custom".
std::string_view picturePrefix(std::int32_t set);  // set in 0..2

// The state the game keeps beside its controls; all zero at start, 1-based like the cells.
struct GameState {
    std::int32_t soundon = 0;                // 1: sounds on
    std::int32_t arranging = 0;              // 1 while a hand deal is being arranged
    std::array<std::int32_t, 16> dealt{};   // [1..15]; [0] unused
    std::array<std::int32_t, 17> tileid{};  // [1..16]; [0] unused
};

// A push button of the classic board.
class ButtonCell {
public:
    virtual ~ButtonCell() = default;
    virtual std::string caption() const = 0;  // UTF-8; empty for the hole
    virtual void setCaption(std::string_view text) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
};

// A picture box: a cell of the picture board, or the preview.
class PictureCell {
public:
    virtual ~PictureCell() = default;
    virtual bool shown() const = 0;
    // Throws when the file cannot be read; the cell then keeps its picture.
    virtual void loadPicture(const std::string& fileName) = 0;
    // other is a cell of the same window.
    virtual void copyPictureFrom(const PictureCell& other) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    // Tells assistive technology which tile the cell now shows; nothing visible changes.
    virtual void nameTile(std::int32_t tile) = 0;
};

// Everything else of the main window that the rules touch.
class Window {
public:
    virtual ~Window() = default;
    virtual ButtonCell& button(int k) = 0;    // k in 1..16
    virtual PictureCell& picture(int k) = 0;  // k in 1..16, and 17 for the preview
    virtual void setStatus(std::string_view text) = 0;
    virtual void showNewGameButton() = 0;
    virtual void hideNewGameButton() = 0;
    virtual void showStartButton() = 0;
    virtual void hideStartButton() = 0;
    // Shows the deal-mode group, the OK button, the board-kind group and the picture-set group.
    virtual void showSetupControls() = 0;
    virtual void hideBevels() = 0;
    virtual std::int32_t boardKind() const = 0;
    // The modal Yes/No question; returns kAnswerYes, kAnswerNo or kAnswerClosed.
    virtual std::int32_t ask(std::string_view question) = 0;
};

// The two sounds; each may throw when the sound device cannot play.
class Sounds {
public:
    virtual ~Sounds() = default;
    virtual void click() = 0;
    virtual void success() = 0;
};

// The pseudo-random generator, reseeded at the start of every automatic deal.
class Random {
public:
    virtual ~Random() = default;
    virtual void reseed(std::uint32_t seed) = 0;
    virtual std::int32_t draw(std::int32_t n) = 0;  // uniform over 0..n-1
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::uint32_t millisecondsOfDayUtc() const = 0;  // 0..86'399'999
};

// The board of the main window. Steps are taken in the order of the rules and
// never rolled back: an error from a control leaves what was done before it.
class Board {
public:
    Board(GameState& state, Window& window, Sounds& sounds, Random& random, Clock& clock);

    // A click on the button of cell k (classic board); on cell 16 the end-of-game checks follow.
    void clickButton(int k);   // k in 1..16
    // A click on the picture box of cell k (picture board); on cell 16 the checks follow.
    void clickPicture(int k);  // k in 1..16

    // The deals, run after the OK command has shown the board's controls.
    void dealButtonsAutomatically();
    void dealButtonsByHand();
    void dealPicturesAutomatically(std::string_view prefix);
    void dealPicturesByHand(std::string_view prefix);

    // "Начать игру": the end of the arranging phase.
    void startGame();

private:
    void drawCell(int k);
    void clickSoundAfterMove(int k, std::exception_ptr& carried);
    bool buttonsSolved() const;
    bool buttonsSwapped() const;
    bool picturesSolved() const;
    bool picturesSwapped() const;
    void checkSolvedButtons();
    void checkSwappedButtons();
    void checkSolvedPictures();
    void checkSwappedPictures();
    void announceSolved();
    void askAtSwapped(std::int32_t board);
    void returnToSetup(std::int32_t board);

    GameState& m_state;
    Window& m_window;
    Sounds& m_sounds;
    Random& m_random;
    Clock& m_clock;
};

// The generator and clock the game runs with.
class StdRandom final : public Random {
public:
    void reseed(std::uint32_t seed) override;
    std::int32_t draw(std::int32_t n) override;

private:
    std::mt19937 m_engine;
};

class SystemClock final : public Clock {
public:
    std::uint32_t millisecondsOfDayUtc() const override;
};

}  // namespace core
