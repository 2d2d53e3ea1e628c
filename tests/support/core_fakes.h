// Fakes of the window's controls, the sounds, the generator and the clock, and
// a game wired to them, for the core's tests.
#pragma once

#include "core/board.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace core::fakes {

// What the core asked of the window and the sounds, in order ("b5 show", "click").
using CallLog = std::vector<std::string>;

struct FakeLoadError : std::runtime_error {
    explicit FakeLoadError(const std::string& fileName) : std::runtime_error("Cannot open file " + fileName) {}
};

struct FakeSoundError : std::runtime_error {
    FakeSoundError() : std::runtime_error("No MCI device open") {}
};

class FakeButton final : public ButtonCell {
public:
    std::string text;
    bool visible = false;

    void bind(std::string cellName, CallLog& log)
    {
        m_name = std::move(cellName);
        m_log = &log;
    }
    std::string caption() const override { return text; }
    void setCaption(std::string_view newText) override
    {
        text = std::string(newText);
        m_log->push_back(m_name + " = \"" + text + "\"");
    }
    void show() override
    {
        visible = true;
        m_log->push_back(m_name + " show");
    }
    void hide() override
    {
        visible = false;
        m_log->push_back(m_name + " hide");
    }

private:
    std::string m_name;
    CallLog* m_log = nullptr;
};

// Its picture is the name of the file it was loaded from; a copy takes the other cell's name.
class FakePicture final : public PictureCell {
public:
    std::string picture;
    bool visible = false;
    std::int32_t tileName = 0;  // what nameTile last told
    std::string failOn;         // loading this file name throws

    void bind(std::string cellName, CallLog& log)
    {
        m_name = std::move(cellName);
        m_log = &log;
    }
    bool shown() const override { return visible; }
    void loadPicture(const std::string& fileName) override
    {
        m_log->push_back(m_name + " load " + fileName);
        if (fileName == failOn)
            throw FakeLoadError(fileName);
        picture = fileName;
    }
    void copyPictureFrom(const PictureCell& other) override
    {
        const auto& source = dynamic_cast<const FakePicture&>(other);
        picture = source.picture;
        m_log->push_back(m_name + " copy " + source.m_name);
    }
    void show() override
    {
        visible = true;
        m_log->push_back(m_name + " show");
    }
    void hide() override
    {
        visible = false;
        m_log->push_back(m_name + " hide");
    }
    void nameTile(std::int32_t tile) override { tileName = tile; }

private:
    std::string m_name;
    CallLog* m_log = nullptr;
};

class FakeWindow final : public Window {
public:
    CallLog log;
    std::array<FakeButton, 17> buttons;    // [1..16]
    std::array<FakePicture, 18> pictures;  // [1..16], [17] the preview
    std::string status;
    bool newGameShown = false;  // button1, "Новая игра"
    bool startShown = false;    // Button2, "Начать игру"
    bool setupShown = false;
    bool bevelsShown = true;
    std::int32_t kind = kClassicBoard;  // the board-kind group's item index
    std::int32_t answer = kAnswerYes;   // what every question returns
    std::vector<std::string> questions;
    std::function<void()> onAsk;        // runs while the question is open

    FakeWindow()
    {
        for (int k = 1; k <= 16; ++k)
            buttons[k].bind(std::string("b").append(std::to_string(k)), log);
        for (int k = 1; k <= 17; ++k)
            pictures[k].bind(std::string("Image").append(std::to_string(k)), log);
    }
    FakeWindow(const FakeWindow&) = delete;
    FakeWindow& operator=(const FakeWindow&) = delete;

    // Every load of this file name fails, in whichever cell.
    void failLoading(const std::string& fileName)
    {
        for (FakePicture& p : pictures)
            p.failOn = fileName;
    }

    ButtonCell& button(int k) override { return buttons.at(checked(k, 16)); }
    PictureCell& picture(int k) override { return pictures.at(checked(k, 17)); }
    void setStatus(std::string_view text) override
    {
        status = std::string(text);
        log.push_back("status \"" + status + "\"");
    }
    void showNewGameButton() override
    {
        newGameShown = true;
        log.push_back("button1 show");
    }
    void hideNewGameButton() override
    {
        newGameShown = false;
        log.push_back("button1 hide");
    }
    void showStartButton() override
    {
        startShown = true;
        log.push_back("Button2 show");
    }
    void hideStartButton() override
    {
        startShown = false;
        log.push_back("Button2 hide");
    }
    void showSetupControls() override
    {
        setupShown = true;
        log.push_back("setup show");
    }
    void hideBevels() override
    {
        bevelsShown = false;
        log.push_back("bevels hide");
    }
    std::int32_t boardKind() const override { return kind; }
    std::int32_t ask(std::string_view question) override
    {
        questions.emplace_back(question);
        log.push_back("ask");
        if (onAsk)
            onAsk();
        return answer;
    }

private:
    static std::size_t checked(int k, int last)
    {
        if (k < 1 || k > last)
            throw std::out_of_range("cell " + std::to_string(k));
        return static_cast<std::size_t>(k);
    }
};

class FakeSounds final : public Sounds {
public:
    explicit FakeSounds(CallLog& log) : m_log(log) {}
    int clicks = 0;
    int successes = 0;
    bool clickFails = false;
    bool successFails = false;

    void click() override
    {
        ++clicks;
        m_log.push_back("click");
        if (clickFails)
            throw FakeSoundError();
    }
    void success() override
    {
        ++successes;
        m_log.push_back("success");
        if (successFails)
            throw FakeSoundError();
    }

private:
    CallLog& m_log;
};

// Hands out the scripted draws in order; running out is a test fault, not a draw.
class FakeRandom final : public Random {
public:
    std::deque<std::int32_t> draws;
    std::vector<std::uint32_t> reseeds;
    std::vector<std::int32_t> ranges;  // n of every draw made
    int drawsBeforeFirstReseed = 0;

    void reseed(std::uint32_t seed) override { reseeds.push_back(seed); }
    std::int32_t draw(std::int32_t n) override
    {
        if (draws.empty())
            throw std::logic_error("no draw scripted");
        if (reseeds.empty())
            ++drawsBeforeFirstReseed;
        ranges.push_back(n);
        const std::int32_t d = draws.front();
        draws.pop_front();
        return d;
    }
    // Draws that deal the given tiles (1..15) in this order, each at its first draw.
    void dealing(const std::vector<std::int32_t>& tiles)
    {
        for (std::int32_t t : tiles)
            draws.push_back(t - 1);
    }
};

class FixedClock final : public Clock {
public:
    std::uint32_t now = 0;
    std::uint32_t millisecondsOfDayUtc() const override { return now; }
};

// Cells 1..16 row by row; "." is the hole, ".9" a hole whose stale tile id is 9.
inline std::vector<std::string> cellsOf(std::string_view layout)
{
    std::vector<std::string> cells;
    std::istringstream in{std::string(layout)};
    for (std::string token; in >> token;)
        if (token != "/")
            cells.push_back(token);
    if (cells.size() != 16)
        throw std::logic_error("a board needs 16 cells: " + std::string(layout));
    return cells;
}

inline std::string layoutOf(const std::vector<std::string>& cells)
{
    std::string text;
    for (int k = 1; k <= 16; ++k) {
        if (k > 1)
            text += (k - 1) % 4 == 0 ? " / " : " ";
        text += cells[static_cast<std::size_t>(k - 1)];
    }
    return text;
}

// A game as the window runs it, with the sound on as at start.
struct Game {
    GameState state;
    FakeWindow window;
    FakeSounds sounds{window.log};
    FakeRandom random;
    FixedClock clock;
    Board board{state, window, sounds, random, clock};

    Game() { state.soundon = 1; }

    // Classic board: tiles are captions of shown buttons, the hole an empty hidden one.
    void setButtons(std::string_view layout)
    {
        const std::vector<std::string> cells = cellsOf(layout);
        for (int k = 1; k <= 16; ++k) {
            const std::string& c = cells[static_cast<std::size_t>(k - 1)];
            FakeButton& b = window.buttons[k];
            b.text = c[0] == '.' ? "" : c;
            b.visible = c[0] != '.';
        }
        window.kind = kClassicBoard;
        window.log.clear();
    }

    // A shown cell's caption, "." for an empty hidden one; "(7)" and "[]" break the invariant.
    std::string buttons() const
    {
        std::vector<std::string> cells;
        for (int k = 1; k <= 16; ++k) {
            const FakeButton& b = window.buttons[k];
            if (b.visible)
                cells.push_back(b.text.empty() ? "[]" : b.text);
            else
                cells.push_back(b.text.empty() ? "." : "(" + b.text + ")");
        }
        return layoutOf(cells);
    }

    // Picture board: tile t is a shown cell holding "car<t>.bmp" with tileid t.
    void setPictures(std::string_view layout)
    {
        const std::vector<std::string> cells = cellsOf(layout);
        for (int k = 1; k <= 16; ++k) {
            const std::string& c = cells[static_cast<std::size_t>(k - 1)];
            FakePicture& p = window.pictures[k];
            const bool hole = c[0] == '.';
            const std::string tile = hole ? c.substr(1) : c;
            p.visible = !hole;
            p.picture = tile.empty() ? "" : "car" + tile + ".bmp";
            state.tileid[k] = tile.empty() ? 0 : std::stoi(tile);
        }
        window.kind = kPictureBoard;
        window.log.clear();
    }

    // A shown cell's tile as its picture tells it ("7" for "car7.bmp"), "." for a hidden one.
    std::string pictures() const
    {
        std::vector<std::string> cells;
        for (int k = 1; k <= 16; ++k) {
            const FakePicture& p = window.pictures[k];
            const std::string& name = p.picture;
            if (!p.visible)
                cells.push_back(".");
            else if (name.size() > 7 && name.starts_with("car") && name.ends_with(".bmp"))
                cells.push_back(name.substr(3, name.size() - 7));
            else
                cells.push_back(name.empty() ? "[]" : name);
        }
        return layoutOf(cells);
    }

    std::string tileids() const
    {
        std::vector<std::string> cells;
        for (int k = 1; k <= 16; ++k)
            cells.push_back(std::to_string(state.tileid[k]));
        return layoutOf(cells);
    }

    // The board of the window's board kind.
    void set(std::string_view layout)
    {
        if (window.kind == kPictureBoard)
            setPictures(layout);
        else
            setButtons(layout);
    }
    std::string cells() const { return window.kind == kPictureBoard ? pictures() : buttons(); }
    void click(int k)
    {
        if (window.kind == kPictureBoard)
            board.clickPicture(k);
        else
            board.clickButton(k);
    }
};

inline const char* kindName(std::int32_t kind)
{
    return kind == kPictureBoard ? "picture board" : "classic board";
}

constexpr std::int32_t kBothKinds[] = {kClassicBoard, kPictureBoard};

}  // namespace core::fakes
