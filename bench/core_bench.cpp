// In-process timings of the core: an automatic deal (its rejected draws included)
// and a thousand moves, through core::Board over a window of plain fakes.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/board.h"

namespace {

// Caption and visibility are plain members, so what the board sets can be read back without any
// toolkit cost entering the timings.
class FakeButton final : public core::ButtonCell {
public:
    std::string caption() const override { return m_caption; }
    void setCaption(std::string_view text) override { m_caption = text; }
    void show() override { m_shown = true; }
    void hide() override { m_shown = false; }

private:
    std::string m_caption;
    bool m_shown = false;
};

class FakePicture final : public core::PictureCell {
public:
    bool shown() const override { return m_shown; }
    void loadPicture(const std::string& fileName) override { m_picture = fileName; }
    void copyPictureFrom(const core::PictureCell& other) override
    {
        // The cast is unchecked, so `other` must be a FakePicture; FakeWindow hands out no other
        // kind. The picture name alone is copied, while visibility and tile number stay as they
        // were.
        m_picture = static_cast<const FakePicture&>(other).m_picture;
    }
    void show() override { m_shown = true; }
    void hide() override { m_shown = false; }
    void nameTile(std::int32_t tile) override { m_tile = tile; }

private:
    std::string m_picture;
    // Starts shown, unlike FakeButton, so a benchmark that needs an empty cell has to hide its
    // picture first.
    bool m_shown = true;
    std::int32_t m_tile = 0;
};

class FakeWindow final : public core::Window {
public:
    // The index isn't checked: 0 to 16 are valid here and 0 to 17 for pictures. Cells count from
    // 1, with the hole's home at 16.
    core::ButtonCell& button(int k) override { return m_buttons[k]; }
    core::PictureCell& picture(int k) override { return m_pictures[k]; }
    void setStatus(std::string_view text) override { m_status = text; }
    void showNewGameButton() override {}
    void hideNewGameButton() override {}
    void showStartButton() override {}
    void hideStartButton() override {}
    void showSetupControls() override {}
    void hideBevels() override {}
    std::int32_t boardKind() const override { return m_kind; }
    // Answers at once, so a question from the board can't stall a timed loop.
    std::int32_t ask(std::string_view) override { return core::kAnswerYes; }

    std::int32_t m_kind = core::kClassicBoard;

private:
    FakeButton m_buttons[17];
    FakePicture m_pictures[18];
    std::string m_status;
};

class SilentSounds final : public core::Sounds {
public:
    void click() override {}
    void success() override {}
};

// The real generator, counting its draws.
class CountingRandom final : public core::Random {
public:
    void reseed(std::uint32_t seed) override { m_real.reseed(seed); }
    std::int32_t draw(std::int32_t n) override
    {
        ++draws;
        return m_real.draw(n);
    }
    long draws = 0;

private:
    core::StdRandom m_real;
};

// Moves on by a millisecond at each reading, so that every deal gets a new seed.
class SteppingClock final : public core::Clock {
public:
    // Returns the old value and then steps: 12345678 first, 12345679 next. The remainder keeps
    // readings below one day's milliseconds.
    std::uint32_t millisecondsOfDayUtc() const override { return m_now++ % 86'400'000; }

private:
    mutable std::uint32_t m_now = 12'345'678;
};

struct Game {
    core::GameState state;
    FakeWindow window;
    SilentSounds sounds;
    CountingRandom random;
    SteppingClock clock;
    // Must stay below the members passed to it, because members are initialised in declaration
    // order.
    core::Board board{state, window, sounds, random, clock};
    Game() { state.soundon = 1; }
};

void BM_AutomaticDealButtons(benchmark::State& s)
{
    // Built outside the loop, so its set-up isn't timed, and each call of this function starts
    // with a draw count of zero.
    Game g;
    for (auto _ : s) {
        g.board.dealButtonsAutomatically();
        benchmark::DoNotOptimize(g.state.dealt);
    }
    // Mean draws for one deal: 300 draws over 10 iterations would give 30.
    s.counters["draws/deal"] =
        benchmark::Counter(static_cast<double>(g.random.draws) / static_cast<double>(s.iterations()));
}
BENCHMARK(BM_AutomaticDealButtons);

void BM_AutomaticDealPictures(benchmark::State& s)
{
    Game g;
    g.window.m_kind = core::kPictureBoard;
    for (auto _ : s) {
        g.board.dealPicturesAutomatically("car");
        benchmark::DoNotOptimize(g.state.tileid);
    }
    s.counters["draws/deal"] =
        benchmark::Counter(static_cast<double>(g.random.draws) / static_cast<double>(s.iterations()));
}
BENCHMARK(BM_AutomaticDealPictures);

// 500 random moves away from the start and the same 500 undone, so that every
// iteration starts from the same board: the hole in cell 16.
std::vector<int> roundTrip()
{
    // The fixed seed, with a plain remainder instead of a library distribution, gives the same
    // clicks on every run and for both boards.
    std::mt19937 engine(2024);
    std::vector<int> clicks, holes;
    int hole = core::kHoleHome;
    for (int i = 0; i < 500; ++i) {
        std::vector<int> around;
        // A 0 among the neighbours stands for no cell and must not be clicked.
        for (int n : core::neighboursOf(hole))
            if (n != 0)
                around.push_back(n);
        int tile = around[engine() % around.size()];
        clicks.push_back(tile);
        holes.push_back(hole);
        // The clicked tile slides into the hole, so its old cell is the next hole.
        hole = tile;
    }
    // Clicking the former holes backwards undoes the walk. From hole 16, clicks 12 and 8 record
    // holes 16 and 12; clicking 12 and then 16 brings the hole home.
    for (auto it = holes.rbegin(); it != holes.rend(); ++it)
        clicks.push_back(*it);
    return clicks;
}

void BM_ThousandMovesButtons(benchmark::State& s)
{
    Game g;
    // The deal and start come before the loop and stay untimed; the click list is valid only if
    // the hole is then at its home cell.
    g.board.dealButtonsByHand();
    g.board.startGame();
    const std::vector<int> clicks = roundTrip();
    for (auto _ : s)
        for (int k : clicks)
            g.board.clickButton(k);
    // One iteration is the whole list of 1000 clicks, so the reported time must be divided by this
    // counter to get the time of a move.
    s.counters["moves"] = benchmark::Counter(static_cast<double>(clicks.size()));
}
BENCHMARK(BM_ThousandMovesButtons);

void BM_ThousandMovesPictures(benchmark::State& s)
{
    Game g;
    g.window.m_kind = core::kPictureBoard;
    // Done before the deal, since the fake pictures all start shown and the hole's cell must be
    // empty.
    g.window.picture(core::kHoleHome).hide();
    g.board.dealPicturesByHand("car");
    g.board.startGame();
    const std::vector<int> clicks = roundTrip();
    for (auto _ : s)
        for (int k : clicks)
            g.board.clickPicture(k);
    s.counters["moves"] = benchmark::Counter(static_cast<double>(clicks.size()));
}
BENCHMARK(BM_ThousandMovesPictures);

}  // namespace

BENCHMARK_MAIN();
