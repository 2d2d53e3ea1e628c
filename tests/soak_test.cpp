// Thousands of games played through the real widgets with random clicks and
// commands, checking the board and the boxes that open after every step.
// Four runs of their own seeds, so that CTest plays them side by side.
//   SDV_SOAK_GAMES     games per run (default 500)
//   SDV_SOAK_SEED      the first run's seed; the others follow it (default 20240611)
//   SDV_SOAK_PROGRESS  print a line every that many games (default: none)
#include <QAction>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <numeric>
#include <random>
#include <set>

#include "platform/exception.h"
#include "tests/window_fixture.h"

namespace test {
namespace {

using Answer = ModalAnswerer::Answer;

const QString kSetup = QStringLiteral("Выберите тип игры и нажмите ОК");
const QString kSolved = QStringLiteral("Поздравляю!");
const QString kNoDevice = QStringLiteral("No MCI device open.");
const QString kSoundNotFound =
    QStringLiteral("The specified file cannot be found. Make sure the path and filename are correct.");
// The order matters: rgbmp's item index picks the prefix, in the same order as the item texts in
// setUpGame. Index 1 with tile 4 gives reef4.bmp.
const QString kPrefixes[] = {"car", "reef", "custom"};

// An unset or empty variable gives the fallback. Anything else goes through atoi, so text that
// does not start with a number counts as 0.
int fromEnvironment(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}

// Taken by value because it is sorted here. A duplicate, a gap or a wrong count makes the vectors
// differ, so one comparison covers all three.
bool isPermutationOf1To15(std::vector<int> numbers)
{
    std::sort(numbers.begin(), numbers.end());
    std::vector<int> expected(15);
    std::iota(expected.begin(), expected.end(), 1);
    return numbers == expected;
}

// Texts in a form gtest prints readably, in an order that compares as a multiset.
std::vector<std::string> sortedText(const std::vector<QString>& texts)
{
    std::vector<std::string> result;
    for (const QString& t : texts)
        result.push_back(t.toStdString());
    std::sort(result.begin(), result.end());
    return result;
}

// What a step is expected to show: error reports by text, and swapped-position questions.
struct Expected {
    // Compared without regard to order, but a text due twice must be listed twice.
    std::vector<QString> reports;
    int questions = 0;
    bool anyNoDevice = false;  // a stale board may or may not report a closed device
};

// What one step did, as far as the rules can see it.
struct Snapshot {
    std::vector<QString> captions;
    std::vector<bool> buttonsShown;
    std::vector<bool> picturesShown;
    // Indexed by cell number, 1 to 16, while the three vectors above start at 0 for cell 1.
    std::array<std::int32_t, 17> tileid{};
    // afterCellClick compares the snapshots before and after a click; a difference in any member
    // counts as a move.
    bool operator==(const Snapshot&) const = default;
};

// Counts for the whole run. games also ends the main loop, and games and steps together place a
// failure in the messages.
struct Tally {
    int games = 0;
    long steps = 0;
    int solved = 0;
    int questions = 0;
    int reports = 0;
    int restarts = 0;
};

// Beside the real form this fixture keeps its own small model of sound, device, missing file and
// kind of board. The after... functions advance the model once the action has run, and
// checkInvariants compares it with the form, so a new action that changes any of these must update
// the model too.
class Soak : public GameTest, public testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        endSplash();
    }

    void TearDown() override
    {
        // Has to come before the base class tears down, since it writes the file back into the
        // fixture's folder.
        restoreFile();
        GameTest::TearDown();
    }

    // Gives 0 to n - 1, so n must be at least 1. Every random choice draws from the one generator,
    // so adding or dropping a call changes all later choices of a given seed.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    bool chance(int percent) { return pick(100) < percent; }

    QWidget* window() { return topLevel("Form1"); }

    // The control a player hits at a point of the main window, by name; empty for none of ours.
    QString controlAt(QPoint at)
    {
        static const std::set<QString> kNamed = [] {
            std::set<QString> names{"button1", "Button2", "BitBtn1", "rgtype", "rgchoice", "rgbmp"};
            for (int k = 1; k <= 16; ++k) {
                names.insert("b" + QString::number(k));
                names.insert("Image" + QString::number(k));
            }
            return names;
        }();
        // childAt gives the innermost visible child, which may lie inside a named control, such as
        // a radio button in its group. Climbing the parents finds the named one. Hidden controls
        // are passed over, so the answer depends on the screen shown at that moment.
        for (QWidget* w = window()->childAt(at); w && w != window(); w = w->parentWidget())
            if (kNamed.count(w->objectName()))
                return w->objectName();
        return {};
    }

    Snapshot snapshot()
    {
        Snapshot s;
        s.captions = captions();
        for (int k = 1; k <= 16; ++k) {
            s.buttonsShown.push_back(form1->b[k]->visible());
            s.picturesShown.push_back(form1->Image[k]->visible());
        }
        s.tileid = form1->game.tileid;
        return s;
    }

    // The visibility of BitBtn1 is the one sign of the setup screen that the other checks rely on.
    bool onSetupScreen() { return form1->BitBtn1->visible(); }

    // Runs one step, answers its boxes with a random answer and compares them with what is due.
    void step(const std::function<void()>& action, const std::function<Expected()>& expected, const char* what)
    {
        static const std::pair<Answer, QString> kAnswers[] = {
            {Answer::ButtonText, "&Yes"}, {Answer::ButtonText, "&No"}, {Answer::Escape, {}}, {Answer::CloseByTitleBar, {}}};
        const auto& [answer, button] = kAnswers[pick(4)];
        // Set before the action runs, because afterCellClick reads it to tell which screen must
        // follow. Escape counts as No; closing by the title bar does not.
        m_answeredNo = (answer == Answer::ButtonText && button == "&No") || answer == Answer::Escape;
        const std::vector<SeenBox> boxes = answering(answer, action, button);
        // Called after the action so that it can look at the resulting board. It also updates the
        // model, so it must run exactly once per step, and before checkInvariants.
        const Expected due = expected();
        ++m_tally.steps;

        std::vector<QString> reports;
        int questions = 0;
        for (const SeenBox& box : boxes) {
            // The title alone separates a question from an error report; any other title than
            // these two fails the test.
            if (box.title == "Confirm") {
                ++questions;
            } else {
                EXPECT_EQ(box.title, "Sdvigayki") << what;
                reports.push_back(box.text);
            }
        }
        m_tally.reports += int(reports.size());
        m_tally.questions += questions;
        std::vector<QString> wanted = due.reports;
        // On a stale board one such report is accepted if it came. One is added however many were
        // seen, so a second one would still fail the comparison below.
        if (due.anyNoDevice && std::count(reports.begin(), reports.end(), kNoDevice) > 0)
            wanted.push_back(kNoDevice);
        EXPECT_EQ(sortedText(reports), sortedText(wanted)) << what << " at game " << m_tally.games << ", step " << m_tally.steps;
        EXPECT_EQ(questions, due.questions) << what << " at game " << m_tally.games << ", step " << m_tally.steps;
        checkInvariants(what);
    }

    // A failed ASSERT leaves just this function; the step returns normally, and playOneGame stops
    // its loop through HasFatalFailure.
    void checkInvariants(const char* what)
    {
        SCOPED_TRACE(testing::Message() << what << " at game " << m_tally.games << ", step " << m_tally.steps);
        ASSERT_EQ(form1->game.soundon, m_soundon);
        ASSERT_EQ(form1->menusounds->checked(), m_soundon == 1);
        if (onSetupScreen()) {
            ASSERT_TRUE(form1->rgtype->visible() && form1->rgchoice->visible() && form1->rgbmp->visible());
            ASSERT_EQ(text("Label1"), kSetup);
            ASSERT_FALSE(form1->button1->visible());
            ASSERT_FALSE(form1->Button2->visible());
            ASSERT_EQ(form1->game.arranging, 0);
            // The picture set can be chosen only while the type is item 1, the picture board.
            ASSERT_EQ(form1->rgbmp->enabled(), form1->rgtype->itemIndex() == 1);
            for (int k = 1; k <= 16; ++k)
                ASSERT_FALSE(form1->b[k]->visible()) << k;
            return;
        }
        ASSERT_FALSE(form1->rgtype->visible() || form1->rgchoice->visible() || form1->rgbmp->visible());
        if (m_broken)
            return;  // a deal stopped part-way: the board is as far as it got until "Новая игра"
        // Exactly one of the two buttons is shown during play: Button2 while a hand deal is being
        // arranged, button1 otherwise.
        ASSERT_NE(form1->button1->visible(), form1->Button2->visible());
        ASSERT_EQ(form1->Button2->visible(), form1->game.arranging == 1);
        ASSERT_TRUE(text("Label1").isEmpty() || text("Label1") == kSolved) << text("Label1").toStdString();
        // m_board holds the kind dealt last, 0 for captioned buttons and 1 for pictures, and
        // decides which sixteen controls carry the position.
        if (m_board == 0) {
            int holes = 0;
            std::vector<int> numbers;
            for (int k = 1; k <= 16; ++k) {
                const QString caption = QString::fromStdString(form1->b[k]->caption());
                // The hole is the button with an empty caption, and it must be the hidden one; a
                // hidden button with a number fails here.
                ASSERT_EQ(form1->b[k]->visible(), !caption.isEmpty()) << "b" << k;
                if (caption.isEmpty())
                    ++holes;
                else
                    numbers.push_back(caption.toInt());
            }
            ASSERT_EQ(holes, 1);
            ASSERT_TRUE(isPermutationOf1To15(numbers));
        } else {
            int holes = 0;
            std::vector<int> numbers;
            const std::vector<int> named = tiles();
            for (int k = 1; k <= 16; ++k) {
                // For pictures the hole is known by visibility alone, so its tileid is left out of
                // the numbers.
                if (!form1->Image[k]->visible()) {
                    ++holes;
                    continue;
                }
                numbers.push_back(form1->game.tileid[k]);
                // tiles() counts cells from 0 and tileid from 1, hence k - 1 against k.
                ASSERT_EQ(named[k - 1], form1->game.tileid[k]) << "Image" << k;
            }
            ASSERT_EQ(holes, 1);
            ASSERT_TRUE(isPermutationOf1To15(numbers));
        }
    }

    bool positionIs(const std::array<int, 15>& order, const Snapshot& s, bool pictures)
    {
        // Cell 16 is not compared: with 1 to 15 all in the first fifteen cells, nothing but the
        // hole is left for it. Picture boards are read from tileid, classic ones from the
        // captions.
        for (int k = 1; k <= 15; ++k)
            if (pictures ? s.tileid[k] != order[k - 1] : s.captions[k - 1] != QString::number(order[k - 1]))
                return false;
        return true;
    }

    // A click on cell k of either kind: the move rule, and on cell 16 the end-of-game checks.
    Expected afterCellClick(int k, bool pictures, const Snapshot& before, bool arranging)
    {
        static const std::array<int, 15> kSolvedOrder = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
        static const std::array<int, 15> kSwappedOrder = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 14};
        const Snapshot after = snapshot();
        // The move rule is not worked out again here. A click that changed nothing is taken as no
        // move and so calls for no click sound.
        const bool moved = !(after == before);
        // Must be worked out before the success sound updates m_deviceOpen below. With the device
        // closed and success.wav present, the solving click still owes its "No MCI device open."
        // although the device is open afterwards.
        const bool clickFails = moved && m_soundon == 1 && !m_deviceOpen;
        Expected e;
        // After a broken deal the report is optional, so it is moved to anyNoDevice and not
        // demanded as well.
        e.anyNoDevice = m_broken && m_soundon == 1 && !m_deviceOpen;
        bool clickReported = clickFails && !e.anyNoDevice;
        if (k == 16) {
            // Here 15 stands in cell 14 and 14 in cell 15, with the rest in order. The question is
            // due on each click on cell 16 that ends in this position, whether or not the click
            // moved a tile.
            if (positionIs(kSwappedOrder, after, pictures)) {
                e.questions = 1;
                EXPECT_EQ(onSetupScreen(), m_answeredNo);  // No or Esc goes back to the setup screen
                if (m_answeredNo)
                    m_broken = false;
            }
            // arranging is the value from before the click: putting the tiles in order by hand is
            // not a win.
            if (!arranging && positionIs(kSolvedOrder, after, pictures)) {
                ++m_tally.solved;
                EXPECT_EQ(text("Label1"), kSolved);
                if (m_soundon == 1) {
                    // Opening the success sound decides the device state anew: a file that is
                    // there opens a closed device again, a missing one closes it.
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
        // A new game opens click.wav whatever the sound setting, so a missing file is reported
        // with the sound off too. Success also reopens a device closed earlier.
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
        std::vector<QString> needed;
        // A classic deal needs one file; a picture deal needs sixteen. For set 1 these are
        // reef1.bmp to reef15.bmp and reefall.bmp, so a missing car3.bmp does not disturb it.
        if (kind == 0) {
            needed.push_back("classall.bmp");
        } else {
            for (int k = 1; k <= 15; ++k)
                needed.push_back(kPrefixes[set] + QString::number(k) + ".bmp");
            needed.push_back(kPrefixes[set] + "all.bmp");
        }
        m_board = kind;
        // With no file taken away m_missing is empty and matches none of the names.
        m_broken = std::find(needed.begin(), needed.end(), m_missing) != needed.end();
        if (m_broken)
            e.reports.push_back("Cannot open file " + m_missing + ".");
        else
            EXPECT_FALSE(kind == 0 ? form1->b[16]->visible() : form1->Image[16]->visible()) << "cell 16 is the hole";
        // The setup screen is left even when the deal fails, which is why m_broken is needed to
        // relax the later checks.
        EXPECT_FALSE(onSetupScreen());
        return e;
    }

    // A click at a point of the main window, expected by the control that is hit there.
    void clickAt(QPoint at, const char* what)
    {
        // The control, the board and the radio choices are read before the click, since the click
        // may change all of them and the expectation depends on what was there.
        const QString name = controlAt(at);
        const Snapshot before = snapshot();
        const bool arranging = form1->game.arranging == 1;
        const int kind = form1->rgtype->itemIndex();
        const int set = form1->rgbmp->itemIndex();
        auto action = [&] {
            QWidget* target = window()->childAt(at);
            // On bare window background childAt gives null, and the click goes to the window
            // itself.
            if (!target)
                target = window();
            QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window(), at));
        };
        // The cell buttons are b1 to b16, and button1 shares their first letter, so it is excluded
        // by name. The test is case-sensitive, which keeps Button2 and BitBtn1 out. "b12" gives
        // cell 12, and "Image7" below gives cell 7.
        if (name.startsWith('b') && name != "button1") {
            step(action, [&] { return afterCellClick(name.mid(1).toInt(), false, before, arranging); }, what);
        } else if (name.startsWith("Image")) {
            step(action, [&] { return afterCellClick(name.mid(5).toInt(), true, before, arranging); }, what);
        } else if (name == "button1") {
            step(action, [&] { return afterNewGame(); }, what);
        } else if (name == "BitBtn1") {
            step(action, [&] { return afterDeal(kind, set); }, what);
        } else {
            step(action, [] { return Expected{}; }, what);  // "Начать игру", a radio group, a bevel, the window
        }
    }

    QPoint centreOf(QWidget* w) { return w->mapTo(window(), w->rect().center()); }

    void clickCell(int k, bool pictures)
    {
        // The cell supplies just a place, and it may be hidden. clickAt then acts on whatever is
        // visible there, so the same call can hit the other kind of board, or the setup controls.
        QWidget* cell = pictures ? widget("Form1", "Image" + QString::number(k)) : widget("Form1", "b" + QString::number(k));
        const QPoint corner = cell->mapTo(window(), QPoint(0, 0));
        clickAt(corner + QPoint(pick(50), pick(50)), "cell click");
    }

    void newGameByMenu()
    {
        step([&] { key(Qt::Key_F2); }, [&] { return afterNewGame(); }, "F2");
    }

    void toggleSound()
    {
        step([&] { key(Qt::Key_F3); }, [&] {
            // Flipped in the expectation, so that the model is up to date when step compares it
            // with the form and the menu's check mark.
            m_soundon = 1 - m_soundon;
            return Expected{};
        }, "F3");
    }

    void infoWindow(bool about)
    {
        // Opening and closing both happen within one action, so no information window stays open
        // for the next step.
        step([&] {
            if (about) {
                for (QAction* action : window()->findChildren<QAction*>())
                    if (action->text() == QStringLiteral("&О программе"))
                        action->trigger();
            } else {
                key(Qt::Key_F1);
            }
            QWidget* info = topLevel(about ? "Form2" : "Form3");
            EXPECT_TRUE(info->isVisible());
            QWidget* ok = info->findChild<QWidget*>(about ? "button1" : "Button1");
            QTest::mouseClick(ok, Qt::LeftButton);
            EXPECT_FALSE(info->isVisible());
        }, [] { return Expected{}; }, about ? "About" : "F1");
    }

    // "&Выход" closes the main window; the game is started again, as a player would.
    void exitAndRestart()
    {
        // The form is hidden but still exists here, so step can check it once more before it is
        // destroyed below.
        step([&] { key(Qt::Key_F10); }, [&] {
            EXPECT_FALSE(window()->isVisible());
            return Expected{};
        }, "F10");
        form1.reset();
        // Without click.wav the constructor must throw, and the file has to be back before the
        // real restart. Any other missing file stays missing across the restart.
        if (m_missing == "click.wav") {
            EXPECT_THROW(TForm1(), platform::EMCIDeviceError);  // the start-up failure
            restoreFile();
        }
        form1 = std::make_unique<TForm1>();
        // The global pointer still refers to the destroyed form until it is set here.
        Form1 = form1.get();
        form1->show();
        QApplication::setActiveWindow(window());
        endSplash();
        // A new form starts with the sound on and the device open, whatever the old one had, so
        // the model starts again too. m_board can keep its old value, as the setup screen checks
        // do not read it.
        m_soundon = 1;
        m_deviceOpen = true;
        m_broken = false;
        ++m_tally.restarts;
        checkInvariants("restart");
    }

    void removeFile()
    {
        // Putting the previous file back first keeps at most one file missing, which is all that
        // m_missing and m_missingBytes can describe.
        restoreFile();
        static const QString kSingles[] = {"classall.bmp", "click.wav", "success.wav"};
        // Each of the five cases has the same chance: the three single files, some set's overview
        // picture, or one of its tiles. Taking a file away does not change m_deviceOpen; that
        // waits for the next attempt to open a sound.
        const int kind = pick(5);
        if (kind < 3)
            m_missing = kSingles[kind];
        else if (kind == 3)
            m_missing = kPrefixes[pick(3)] + "all.bmp";
        else
            m_missing = kPrefixes[pick(3)] + QString::number(1 + pick(15)) + ".bmp";
        QFile file(folder->path() + '/' + m_missing);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        m_missingBytes = file.readAll();
        file.close();
        folder->remove(m_missing);
    }

    void restoreFile()
    {
        // Makes the call harmless when nothing is missing, so callers need not check.
        if (m_missing.isEmpty())
            return;
        QFile file(folder->path() + '/' + m_missing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(m_missingBytes);
        m_missing.clear();
    }

    // Near the end of a classic game: one click on cell 16 solves it or reaches the swapped position.
    void nearTheEnd()
    {
        // The first two become solved, the last two swapped. In the first, cell 16 holds 15 and
        // cell 15 is the hole, so the click gives 13 14 15. In the fourth, 12 moves up from cell
        // 16 to cell 12 and leaves 13 15 14.
        static const char* const kPositions[] = {
            "1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 14 . 15",
            "1 2 3 4 / 5 6 7 8 / 9 10 11 . / 13 14 15 12",
            "1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 15 . 14",
            "1 2 3 4 / 5 6 7 8 / 9 10 11 . / 13 15 14 12",
        };
        arrangeButtons(kPositions[pick(4)]);
        checkInvariants("arranged near the end");
        clickCell(16, false);
    }

    void setUpGame()
    {
        ASSERT_TRUE(onSetupScreen());
        // A file is taken away in 8% of the games and put back in 46%; in the other 46% things
        // stay as the last game left them, so a missing file can last over several games.
        if (chance(8))
            removeFile();
        else if (chance(50))
            restoreFile();
        const int kind = pick(2);
        chooseItem("rgtype", kind == 0 ? "Классические" : "Графические");
        chooseItem("rgchoice", pick(2) == 0 ? "Автоматически" : "Вручную");
        // In a fifth of the classic games the disabled picture group is tried too, to see that it
        // keeps its item.
        if (kind == 1 || chance(20)) {
            const int before = form1->rgbmp->itemIndex();
            const int set = pick(3);
            chooseItem("rgbmp", QStringList{"БМВ", "Коралловый риф", "Пользователя"}.at(set));
            EXPECT_EQ(form1->rgbmp->itemIndex(), kind == 1 ? set : before);  // disabled for the classic board
        }
        checkInvariants("setup");
        // The OK button and the Enter key must deal alike, so both are held to afterDeal.
        if (chance(50)) {
            clickAt(centreOf(widget("Form1", "BitBtn1")), "OK");
        } else {
            const int set = form1->rgbmp->itemIndex();
            step([&] { key(Qt::Key_Return); }, [&] { return afterDeal(kind, set); }, "Enter");
        }
    }

    void playOneGame()
    {
        setUpGame();
        // 20 to 40 steps. A step may lead back to the setup screen and another may deal again, so
        // one game here can hold several deals.
        const int steps = 20 + pick(21);
        for (int i = 0; i < steps && !HasFatalFailure(); ++i) {
            // Shares in thousandths: 80% cell clicks, 3% the button1 place, 2% F2, 3% F3 and so
            // on. The two branches with extra conditions pass their share on when these do not
            // hold, at the latest to the click on cell 16.
            const int r = pick(1000);
            // Read anew on each turn, as the last step may have changed the type or the screen.
            const bool pictures = form1->rgtype->itemIndex() == 1;
            const bool playing = !onSetupScreen() && !m_broken;
            if (r < 800)
                clickCell(1 + pick(16), pick(2) == 1);
            else if (r < 830)
                clickAt(centreOf(widget("Form1", "button1")), "the place of Новая игра and Начать игру");
            else if (r < 850)
                newGameByMenu();
            else if (r < 880)
                toggleSound();
            else if (r < 890)
                infoWindow(false);
            else if (r < 895)
                infoWindow(true);
            else if (r < 915)
                clickAt(centreOf(widget("Form1", "BitBtn1")), "the place of OK");
            else if (r < 925)
                chance(50) ? removeFile() : restoreFile();
            else if (r < 927)
                exitAndRestart();
            else if (r < 945 && playing && !pictures && form1->game.arranging == 0)
                nearTheEnd();
            else if (playing && pictures && form1->game.arranging == 1)
                clickCell(chance(50) ? 15 : 12, true);  // from a hand deal, a move that one click undoes
            else
                clickCell(16, pictures);
        }
        if (!onSetupScreen() && !m_broken && form1->rgtype->itemIndex() == 1) {
            for (int k = 1; k <= 16; ++k) {
                if (form1->Image[k]->visible()) {
                    // Reads the colour really drawn, so a picture that was not repainted after a
                    // move shows up although tileid is right. The mask drops the top byte and
                    // compares the 24 colour bits.
                    EXPECT_EQ(pixelOf("Image" + QString::number(k)), tileColor(form1->game.tileid[k]) & 0xffffff) << k;
                }
            }
        }
        // Back to the setup screen; during a hand deal "Начать игру" lies where "Новая игра" will be.
        while (!onSetupScreen() && !HasFatalFailure())
            chance(50) ? newGameByMenu() : clickAt(centreOf(widget("Form1", "button1")), "Новая игра");
        // Raised at the end, so failure messages give the number of games completed before: the
        // first game is reported as game 0.
        ++m_tally.games;
    }

    // The parameter, 0 to 3, is added to the base seed, so the runs play different games and each
    // can be repeated.
    std::mt19937 m_random{static_cast<std::mt19937::result_type>(fromEnvironment("SDV_SOAK_SEED", 20240611) + GetParam())};
    Tally m_tally;
    std::int32_t m_soundon = 1;
    bool m_deviceOpen = true;     // the sound device; closed by an open that failed
    bool m_broken = false;        // a deal stopped part-way
    bool m_answeredNo = false;    // the answer given to this step's boxes
    int m_board = 0;              // the kind of the board dealt last
    QString m_missing;            // the file taken away, if any
    // The bytes of the removed file, of use while m_missing is not empty.
    QByteArray m_missingBytes;
};

TEST_P(Soak, RandomGamesKeepTheBoardAndReportOnlyWhatIsDue)
{
    const int games = fromEnvironment("SDV_SOAK_GAMES", 500);
    const int progress = fromEnvironment("SDV_SOAK_PROGRESS", 0);
    // Any failure ends the run, but after a non-fatal one the current game is still played to its
    // end.
    while (m_tally.games < games && !HasFailure()) {
        playOneGame();
        if (progress > 0 && m_tally.games % progress == 0) {
            std::printf("soak: %d games\n", m_tally.games);
            std::fflush(stdout);
        }
    }
    // Printed after a failure as well. The seed shown already includes the parameter, so setting
    // SDV_SOAK_SEED to it replays this run as the first of the four.
    std::cout << "soak: seed " << fromEnvironment("SDV_SOAK_SEED", 20240611) + GetParam() << ", " << m_tally.games << " games, " << m_tally.steps << " steps, " << m_tally.solved
              << " solved, " << m_tally.questions << " swapped-position questions, " << m_tally.reports
              << " error reports, " << m_tally.restarts << " restarts\n";
    // Short runs are let off, since they may by chance miss one of these events.
    if (games >= 200) {
        // The random walk reaches every ending; without them the soak would test little.
        EXPECT_GT(m_tally.solved, 0);
        EXPECT_GT(m_tally.questions, 0);
        EXPECT_GT(m_tally.reports, 0);
        EXPECT_GT(m_tally.restarts, 0);
    }
}

// The upper bound is excluded, giving the parameters 0, 1, 2 and 3.
INSTANTIATE_TEST_SUITE_P(Seeds, Soak, testing::Range(0, 4));

}  // namespace
}  // namespace test
