// Thousands of games played through the real widgets with random clicks and
// commands, checking the board and the boxes that open after every step.
// Four runs of their own seeds, so that CTest plays them side by side.
//   SDV_SOAK_GAMES     games per run (default 500; fewer where the back end is slower, as
//                      the build says in SDV_SOAK_DEFAULT_GAMES)
//   SDV_SOAK_SEED      the first run's seed; the others follow it (default 20240611)
//   SDV_SOAK_PROGRESS  print a line every that many games (default: none)
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <numeric>
#include <random>
#include <set>

#include "tests/game/game_test.h"

#ifndef SDV_SOAK_DEFAULT_GAMES
#define SDV_SOAK_DEFAULT_GAMES 500
#endif

namespace test {
namespace {

const std::string kPrefixes[] = {"car", "reef", "custom"};
const std::string kSets[] = {"БМВ", "Коралловый риф", "Пользователя"};

int fromEnvironment(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}

// Texts in an order that compares as a multiset.
std::vector<std::string> sortedText(std::vector<std::string> texts)
{
    std::sort(texts.begin(), texts.end());
    return texts;
}

// What a step is expected to show: error reports by text, and swapped-position questions.
struct Expected {
    std::vector<std::string> reports;
    int questions = 0;
    bool anyNoDevice = false;  // a stale board may or may not report a closed device
};

// What one step did, as far as the rules can see it.
struct Snapshot {
    std::vector<std::string> captions;
    std::vector<bool> buttonsShown;
    std::vector<bool> picturesShown;
    std::array<std::int32_t, 17> tileid{};
    bool operator==(const Snapshot&) const = default;
};

struct Tally {
    int games = 0;
    long steps = 0;
    int solved = 0;
    int questions = 0;
    int reports = 0;
    int restarts = 0;
};

class Soak : public GameTest, public testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        endSplash();
    }

    void TearDown() override
    {
        restoreFile();
        GameTest::TearDown();
    }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    bool chance(int percent) { return pick(100) < percent; }

    // The control a player hits at a point of the main window, by name; empty for none of ours.
    std::string controlAt(int x, int y)
    {
        static const std::set<std::string> kNamed = [] {
            std::set<std::string> names{"button1", "Button2", "BitBtn1", "rgtype", "rgchoice", "rgbmp"};
            for (int k = 1; k <= 16; ++k) {
                names.insert(numbered("b", k));
                names.insert(numbered("Image", k));
            }
            return names;
        }();
        const std::string name = d->controlAt("Form1", x, y);
        return kNamed.count(name) ? name : std::string();
    }

    Snapshot snapshot()
    {
        Snapshot s;
        s.captions = captions();
        for (int k = 1; k <= 16; ++k) {
            s.buttonsShown.push_back(shown(numbered("b", k)));
            s.picturesShown.push_back(shown(numbered("Image", k)));
            s.tileid[static_cast<std::size_t>(k)] = tileid(k);
        }
        return s;
    }

    int tileid(int k) { return d->state(numbered("game.tileid[", k) + "]"); }
    bool onSetupScreen() { return shown("BitBtn1"); }
    bool arranging() { return d->state("game.arranging") == 1; }
    int boardKind() { return d->state("rgtype.itemIndex"); }

    // Runs one step, answers its boxes with a random answer and compares them with what is due.
    template <class Action, class Due>
    void step(Action action, Due expected, const char* what)
    {
        static const std::pair<BoxAnswer, const char*> kAnswers[] = {
            {BoxAnswer::Button, "&Yes"}, {BoxAnswer::Button, "&No"}, {BoxAnswer::Escape, ""}, {BoxAnswer::TitleBarClose, ""}};
        const auto& [answer, button] = kAnswers[pick(4)];
        m_answeredNo = (answer == BoxAnswer::Button && std::string(button) == "&No") || answer == BoxAnswer::Escape;
        const std::vector<Box> boxes = answering(answer, action, button);
        const Expected due = expected();
        ++m_tally.steps;

        std::vector<std::string> reports;
        int questions = 0;
        for (const Box& box : boxes) {
            if (box.title == "Confirm") {
                ++questions;
            } else {
                EXPECT_EQ(box.title, "Sdvigayki") << what;
                reports.push_back(box.text);
            }
        }
        m_tally.reports += int(reports.size());
        m_tally.questions += questions;
        std::vector<std::string> wanted = due.reports;
        if (due.anyNoDevice && std::count(reports.begin(), reports.end(), kNoDevice) > 0)
            wanted.push_back(kNoDevice);
        EXPECT_EQ(sortedText(reports), sortedText(wanted)) << what << " at game " << m_tally.games << ", step " << m_tally.steps;
        EXPECT_EQ(questions, due.questions) << what << " at game " << m_tally.games << ", step " << m_tally.steps;
        checkInvariants(what);
    }

    void checkInvariants(const char* what)
    {
        SCOPED_TRACE(testing::Message() << what << " at game " << m_tally.games << ", step " << m_tally.steps);
        ASSERT_EQ(d->state("game.soundon"), m_soundon);
        ASSERT_EQ(d->menuChecked("&Звук"), m_soundon == 1);
        if (!d->shown("Form1", ""))
            return;  // closed by "&Выход": it shows nothing until the game is started again
        if (onSetupScreen()) {
            ASSERT_TRUE(shown("rgtype") && shown("rgchoice") && shown("rgbmp"));
            ASSERT_EQ(text("Label1"), kSetup);
            ASSERT_FALSE(shown("button1"));
            ASSERT_FALSE(shown("Button2"));
            ASSERT_FALSE(arranging());
            ASSERT_EQ(enabled("rgbmp"), boardKind() == 1);
            for (int k = 1; k <= 16; ++k)
                ASSERT_FALSE(shown(numbered("b", k))) << k;
            return;
        }
        ASSERT_FALSE(shown("rgtype") || shown("rgchoice") || shown("rgbmp"));
        if (m_broken)
            return;  // a deal stopped part-way: the board is as far as it got until "Новая игра"
        ASSERT_NE(shown("button1"), shown("Button2"));
        ASSERT_EQ(shown("Button2"), arranging());
        ASSERT_TRUE(text("Label1").empty() || text("Label1") == kSolved) << text("Label1");
        int holes = 0;
        std::vector<int> numbers;
        const std::vector<int> tiles = m_board == 0 ? std::vector<int>(16) : d->tilesShown();
        for (int k = 1; k <= 16; ++k) {
            if (m_board == 0) {
                const std::string caption = text(numbered("b", k));
                ASSERT_EQ(shown(numbered("b", k)), !caption.empty()) << "b" << k;
                if (caption.empty())
                    ++holes;
                else
                    numbers.push_back(std::stoi(caption));
            } else {
                if (!shown(numbered("Image", k))) {
                    ++holes;
                    continue;
                }
                numbers.push_back(tileid(k));
                ASSERT_EQ(tiles[static_cast<std::size_t>(k - 1)], tileid(k)) << "Image" << k;
            }
        }
        ASSERT_EQ(holes, 1);
        ASSERT_TRUE(isPermutationOf1To15(numbers));
    }

    bool positionIs(const std::array<int, 15>& order, const Snapshot& s, bool pictures)
    {
        for (std::size_t k = 1; k <= 15; ++k)
            if (pictures ? s.tileid[k] != order[k - 1] : s.captions[k - 1] != std::to_string(order[k - 1]))
                return false;
        return true;
    }

    // A click on cell k of either kind: the move rule, and on cell 16 the end-of-game checks.
    Expected afterCellClick(int k, bool pictures, const Snapshot& before, bool wasArranging)
    {
        static const std::array<int, 15> kSolvedOrder = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
        static const std::array<int, 15> kSwappedOrder = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 14};
        const Snapshot after = snapshot();
        const bool moved = !(after == before);
        const bool clickFails = moved && m_soundon == 1 && !m_deviceOpen;
        Expected e;
        e.anyNoDevice = m_broken && m_soundon == 1 && !m_deviceOpen;
        bool clickReported = clickFails && !e.anyNoDevice;
        if (k == 16) {
            if (positionIs(kSwappedOrder, after, pictures)) {
                e.questions = 1;
                EXPECT_EQ(onSetupScreen(), m_answeredNo);  // No or Esc goes back to the setup screen
                if (m_answeredNo)
                    m_broken = false;
            }
            if (!wasArranging && positionIs(kSolvedOrder, after, pictures)) {
                ++m_tally.solved;
                EXPECT_EQ(text("Label1"), kSolved);
                if (m_soundon == 1) {
                    m_deviceOpen = m_missing != "success.wav";
                    if (!m_deviceOpen) {
                        e.reports.push_back(kSoundNotFound);
                        clickReported = false;  // the success sound's error is the one reported
                    }
                }
            }
        }
        if (clickReported)
            e.reports.push_back(kNoDevice);
        return e;
    }

    Expected afterNewGame()
    {
        Expected e;
        m_deviceOpen = m_missing != "click.wav";
        if (!m_deviceOpen)
            e.reports.push_back(kSoundNotFound);
        m_broken = false;
        EXPECT_TRUE(onSetupScreen());
        return e;
    }

    Expected afterDeal(int kind, int set)
    {
        Expected e;
        std::vector<std::string> needed;
        if (kind == 0) {
            needed.push_back("classall.bmp");
        } else {
            for (int k = 1; k <= 15; ++k)
                needed.push_back(kPrefixes[set] + std::to_string(k) + ".bmp");
            needed.push_back(kPrefixes[set] + "all.bmp");
        }
        m_board = kind;
        m_broken = std::find(needed.begin(), needed.end(), m_missing) != needed.end();
        if (m_broken)
            e.reports.push_back("Cannot open file " + m_missing + ".");
        else
            EXPECT_FALSE(shown(kind == 0 ? "b16" : "Image16")) << "cell 16 is the hole";
        EXPECT_FALSE(onSetupScreen());
        return e;
    }

    // A click at a point of the main window, expected by the control that is hit there.
    void clickAt(int x, int y, const char* what)
    {
        const std::string name = controlAt(x, y);
        const Snapshot before = snapshot();
        const bool wasArranging = arranging();
        const int kind = boardKind();
        const int set = d->state("rgbmp.itemIndex");
        auto action = [&] { d->clickAt("Form1", x, y); };
        if (name.rfind("b", 0) == 0 && name != "button1") {
            step(action, [&] { return afterCellClick(std::stoi(name.substr(1)), false, before, wasArranging); }, what);
        } else if (name.rfind("Image", 0) == 0) {
            step(action, [&] { return afterCellClick(std::stoi(name.substr(5)), true, before, wasArranging); }, what);
        } else if (name == "button1") {
            step(action, [&] { return afterNewGame(); }, what);
        } else if (name == "BitBtn1") {
            step(action, [&] { return afterDeal(kind, set); }, what);
        } else {
            step(action, [] { return Expected{}; }, what);  // "Начать игру", a radio group, a bevel, the window
        }
    }

    void clickCentreOf(const std::string& control, const char* what)
    {
        const Rect r = d->place("Form1", control);
        clickAt(r.left + r.width / 2, r.top + r.height / 2, what);
    }

    void clickCell(int k, bool pictures)
    {
        const Rect cell = d->place("Form1", (pictures ? "Image" : "b") + std::to_string(k));
        clickAt(cell.left + pick(50), cell.top + pick(50), "cell click");
    }

    void newGameByMenu()
    {
        step([&] { key(Key::F2); }, [&] { return afterNewGame(); }, "F2");
    }

    void toggleSound()
    {
        step([&] { key(Key::F3); }, [&] {
            m_soundon = 1 - m_soundon;
            return Expected{};
        }, "F3");
    }

    void infoWindow(bool about)
    {
        const std::string form = about ? "Form2" : "Form3";
        step([&] {
            if (about)
                d->chooseMenu("&О программе");
            else
                key(Key::F1);
            EXPECT_TRUE(d->shown(form, ""));
            d->click(form, about ? "button1" : "Button1");
            EXPECT_FALSE(d->shown(form, ""));
        }, [] { return Expected{}; }, about ? "About" : "F1");
    }

    // "&Выход" closes the main window; the game is started again, as a player would.
    void exitAndRestart()
    {
        step([&] { key(Key::F10); }, [&] {
            EXPECT_FALSE(d->shown("Form1", ""));
            return Expected{};
        }, "F10");
        if (m_missing == "click.wav") {
            EXPECT_EQ(d->remakeMainForm().rfind("EMCIDeviceError: ", 0), 0u);  // the start-up failure
            restoreFile();
        }
        ASSERT_EQ(d->remakeMainForm(), "");
        endSplash();
        m_soundon = 1;
        m_deviceOpen = true;
        m_broken = false;
        ++m_tally.restarts;
        checkInvariants("restart");
    }

    void removeFile()
    {
        restoreFile();
        static const std::string kSingles[] = {"classall.bmp", "click.wav", "success.wav"};
        const int kind = pick(5);
        if (kind < 3)
            m_missing = kSingles[kind];
        else if (kind == 3)
            m_missing = kPrefixes[pick(3)] + "all.bmp";
        else
            m_missing = kPrefixes[pick(3)] + std::to_string(1 + pick(15)) + ".bmp";
        d->removeFile(m_missing);
    }

    void restoreFile()
    {
        if (m_missing.empty())
            return;
        d->restoreFile(m_missing);
        m_missing.clear();
    }

    // Near the end of a classic game: one click on cell 16 solves it or reaches the swapped position.
    void nearTheEnd()
    {
        static const char* const kPositions[] = {
            "1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 14 . 15",
            "1 2 3 4 / 5 6 7 8 / 9 10 11 . / 13 14 15 12",
            "1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 15 . 14",
            "1 2 3 4 / 5 6 7 8 / 9 10 11 . / 13 15 14 12",
        };
        d->arrange(kPositions[pick(4)]);
        checkInvariants("arranged near the end");
        clickCell(16, false);
    }

    void setUpGame()
    {
        ASSERT_TRUE(onSetupScreen());
        if (chance(8))
            removeFile();
        else if (chance(50))
            restoreFile();
        const int kind = pick(2);
        chooseItem("rgtype", kind == 0 ? "Классические" : "Графические");
        chooseItem("rgchoice", pick(2) == 0 ? "Автоматически" : "Вручную");
        if (kind == 1 || chance(20)) {
            const int before = d->state("rgbmp.itemIndex");
            const int set = pick(3);
            chooseItem("rgbmp", kSets[set]);
            EXPECT_EQ(d->state("rgbmp.itemIndex"), kind == 1 ? set : before);  // disabled for the classic board
        }
        checkInvariants("setup");
        if (chance(50)) {
            clickCentreOf("BitBtn1", "OK");
        } else {
            const int set = d->state("rgbmp.itemIndex");
            step([&] { key(Key::Enter); }, [&] { return afterDeal(kind, set); }, "Enter");
        }
    }

    void playOneGame()
    {
        setUpGame();
        const int steps = 20 + pick(21);
        for (int i = 0; i < steps && !HasFatalFailure(); ++i) {
            const int r = pick(1000);
            const bool pictures = boardKind() == 1;
            const bool playing = !onSetupScreen() && !m_broken;
            if (r < 800)
                clickCell(1 + pick(16), pick(2) == 1);
            else if (r < 830)
                clickCentreOf("button1", "the place of Новая игра and Начать игру");
            else if (r < 850)
                newGameByMenu();
            else if (r < 880)
                toggleSound();
            else if (r < 890)
                infoWindow(false);
            else if (r < 895)
                infoWindow(true);
            else if (r < 915)
                clickCentreOf("BitBtn1", "the place of OK");
            else if (r < 925)
                chance(50) ? removeFile() : restoreFile();
            else if (r < 927)
                exitAndRestart();
            else if (r < 945 && playing && !pictures && !arranging())
                nearTheEnd();
            else if (playing && pictures && arranging())
                clickCell(chance(50) ? 15 : 12, true);  // from a hand deal, a move that one click undoes
            else
                clickCell(16, pictures);
        }
        if (!onSetupScreen() && !m_broken && boardKind() == 1) {
            for (int k = 1; k <= 16; ++k) {
                if (shown(numbered("Image", k))) {
                    EXPECT_EQ(pixelOf(numbered("Image", k)), tileColor(tileid(k))) << k;
                }
            }
        }
        // Back to the setup screen; during a hand deal "Начать игру" lies where "Новая игра" will be.
        while (!onSetupScreen() && !HasFatalFailure())
            chance(50) ? newGameByMenu() : clickCentreOf("button1", "Новая игра");
        ++m_tally.games;
    }

    std::mt19937 m_random{static_cast<std::mt19937::result_type>(fromEnvironment("SDV_SOAK_SEED", 20240611) + GetParam())};
    Tally m_tally;
    int m_soundon = 1;
    bool m_deviceOpen = true;     // the sound device; closed by an open that failed
    bool m_broken = false;        // a deal stopped part-way
    bool m_answeredNo = false;    // the answer given to this step's boxes
    int m_board = 0;              // the kind of the board dealt last
    std::string m_missing;        // the file taken away, if any
};

TEST_P(Soak, RandomGamesKeepTheBoardAndReportOnlyWhatIsDue)
{
    const int games = fromEnvironment("SDV_SOAK_GAMES", SDV_SOAK_DEFAULT_GAMES);
    const int progress = fromEnvironment("SDV_SOAK_PROGRESS", 0);
    while (m_tally.games < games && !HasFailure()) {
        playOneGame();
        if (progress > 0 && m_tally.games % progress == 0) {
            std::printf("soak: %d games\n", m_tally.games);
            std::fflush(stdout);
        }
    }
    std::cout << "soak: " << d->backEnd() << ", seed " << fromEnvironment("SDV_SOAK_SEED", 20240611) + GetParam() << ", "
              << m_tally.games << " games, " << m_tally.steps << " steps, " << m_tally.solved << " solved, "
              << m_tally.questions << " swapped-position questions, " << m_tally.reports << " error reports, "
              << m_tally.restarts << " restarts\n";
    if (games >= 200) {
        // The random walk reaches every ending; without them the soak would test little.
        EXPECT_GT(m_tally.solved, 0);
        EXPECT_GT(m_tally.questions, 0);
        EXPECT_GT(m_tally.reports, 0);
        EXPECT_GT(m_tally.restarts, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, Soak, testing::Range(0, 4));

}  // namespace
}  // namespace test
