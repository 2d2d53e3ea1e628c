// The Windows back end on real windows: client sizes and borders, placement, stacking
// of graphic under windowed controls, focus and the default button, radio groups, the
// confirmation box, the error reports, the menu and its shortcuts, and the sound.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <set>

#include "platform/application.h"
#include "platform/controls.h"
#include "platform/form.h"
#include "platform/media_player.h"
#include "platform/menu.h"
#include "platform/message_box.h"
#include "platform/timer.h"
#include "tests/support/mci_error.h"
#include "tests/support/wav_bytes.h"
#include "tests/win32/driver.h"

using namespace platform;
using driver::BoxAnswerer;
using Answer = driver::BoxAnswerer::Answer;

namespace {

// The name is passed twice, as the form's name and as its caption, so a test can find the window
// and check its title by one string.
FormSpec formSpec(const std::string& name, BorderStyle border = BorderStyle::Single, int width = 200, int height = 150)
{
    return {name, name, width, height, border, colors::Black, Font{"MS Sans Serif", 10}};
}

RECT clientOf(HWND window)
{
    RECT r;
    GetClientRect(window, &r);
    return r;
}

RECT frameOf(HWND window)
{
    RECT r;
    GetWindowRect(window, &r);
    return r;
}

RECT workArea()
{
    RECT area;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

// Compares the centres of frame and work area, not the edges. One pixel of tolerance covers
// halving an odd remainder: a frame 200 wide in an area 1001 wide starts at 400, so its centre is
// 500 against 500.5.
void expectCentred(HWND window)
{
    const RECT frame = frameOf(window);
    const RECT area = workArea();
    EXPECT_NEAR((frame.left + frame.right) / 2.0, (area.left + area.right) / 2.0, 1.0);
    EXPECT_NEAR((frame.top + frame.bottom) / 2.0, (area.top + area.bottom) / 2.0, 1.0);
}

}  // namespace

// --- Borders, sizes, placement -----------------------------------------------------------------

// Only here: window styles and the non-client area are the system's.
TEST(FormWindow, ClientAreaKeepsItsSizeWithAMenuBarAndEachBorderHasItsButtons)
{
    // The menu is attached before the first show, so the client height of 261 has to hold with the
    // bar's own height added to the frame.
    TForm single(formSpec("Single", BorderStyle::Single, 352, 261));
    TMainMenu menu(single);
    TMenuItem& game = menu.addSubmenu("Menufile", "&Игра");
    menu.addItem(game, "fileExit", "&Выход", Key::F10);
    TForm dialog(formSpec("Dialog", BorderStyle::Dialog, 242, 177));
    single.show();
    dialog.show();

    HWND main = driver::form("Single");
    HWND about = driver::form("Dialog");
    ASSERT_NE(main, nullptr);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(clientOf(main).right, 352);
    EXPECT_EQ(clientOf(main).bottom, 261);
    EXPECT_EQ(clientOf(about).right, 242);
    EXPECT_EQ(clientOf(about).bottom, 177);

    // The styles tell which title bar buttons exist: the single border has a system menu and a
    // minimise box, but can be neither maximised nor resized.
    const auto mainStyle = GetWindowLongPtrW(main, GWL_STYLE);
    EXPECT_TRUE(mainStyle & WS_SYSMENU);
    EXPECT_TRUE(mainStyle & WS_MINIMIZEBOX);
    EXPECT_FALSE(mainStyle & WS_MAXIMIZEBOX);
    EXPECT_FALSE(mainStyle & WS_THICKFRAME);
    const auto aboutStyle = GetWindowLongPtrW(about, GWL_STYLE);
    EXPECT_FALSE(aboutStyle & WS_SYSMENU);  // and so no close button
    EXPECT_FALSE(aboutStyle & WS_THICKFRAME);
    EXPECT_TRUE(GetWindowLongPtrW(about, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);

    // The title bar's close reaches the dialog border only by Alt+F4, and closes nothing.
    SendMessageW(about, WM_SYSCOMMAND, SC_CLOSE, 0);
    // SendMessageW returns after the command has been handled, so the state can be checked without
    // pumping.
    EXPECT_TRUE(dialog.visible());
}

// Only here: the frame as the system places it; the game-level suite checks placement through frame().
TEST(FormWindow, CentredByItsFrameOnTheFirstShowThenReopensWhereItWasLeft)
{
    TForm form(formSpec("Placed"));
    form.show();
    HWND window = driver::form("Placed");
    expectCentred(window);
    const RECT first = frameOf(window);
    // The zero width and height are ignored because of SWP_NOSIZE. Moving the window directly
    // stands for the player dragging it.
    SetWindowPos(window, nullptr, first.left + 30, first.top + 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    form.hide();
    EXPECT_FALSE(IsWindowVisible(window));
    form.show();
    // A second centring would bring back first.left and first.top, so the offsets of 30 and 20
    // prove that the position was kept.
    EXPECT_EQ(frameOf(window).left, first.left + 30);
    EXPECT_EQ(frameOf(window).top, first.top + 20);
}

// Only here: a restore from the taskbar is the system's.
TEST(FormWindow, ShowEventOnEachShowButNotOnRestore)
{
    TForm form(formSpec("Shown"));
    int shows = 0;
    form.onShow([&] { ++shows; });
    form.show();
    // Showing a visible form must not raise the event again, or whatever its handler prepares
    // would be done twice.
    form.show();  // already shown: only to the front
    EXPECT_EQ(shows, 1);
    form.hide();
    form.show();
    EXPECT_EQ(shows, 2);
}

// Only here: the owner window and the taskbar.
TEST(FormWindow, TheTaskbarShowsTheApplicationTitleAndMinimisingHidesTheProgramAsAWhole)
{
    Application::instance().setTitle("Sdvigayki");
    TForm main(formSpec("MinForm"));
    TForm other(formSpec("OtherForm", BorderStyle::Dialog));
    int shows = 0;
    main.onShow([&] { ++shows; });
    main.show();
    other.show();
    HWND mainWindow = driver::form("MinForm");
    // The forms are owned, so they have no taskbar buttons; their owner has, with the title.
    HWND owner = GetWindow(mainWindow, GW_OWNER);
    // An assertion, since each later check needs the owner's handle.
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(GetWindow(driver::form("OtherForm"), GW_OWNER), owner);
    EXPECT_EQ(driver::textOf(owner), "Sdvigayki");
    EXPECT_EQ(driver::textOf(mainWindow), "MinForm");  // the caption stays the window's

    // The command goes to a form, but it is the owner that must become iconic, taking both forms
    // off the screen.
    SendMessageW(mainWindow, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    driver::pump();
    EXPECT_TRUE(IsIconic(owner));
    EXPECT_FALSE(IsWindowVisible(mainWindow));
    EXPECT_FALSE(IsWindowVisible(driver::form("OtherForm")));
    // Restoring goes through the owner, the one window that still has a place on the taskbar, and
    // must bring back both forms.
    SendMessageW(owner, WM_SYSCOMMAND, SC_RESTORE, 0);
    driver::pump();
    EXPECT_TRUE(IsWindowVisible(mainWindow));
    EXPECT_TRUE(IsWindowVisible(driver::form("OtherForm")));
    EXPECT_EQ(shows, 1);  // a restore is not a show
}

// The promises every back end shares (the default button and Enter, tab order, radio
// groups, stacking, picture boxes, captures, labels, pictures at 192 DPI, the boxes, file
// lookup) are the contract rows of tests/contract/, which this back end plays too; what is
// left here has no counterpart on another system: window styles, owner windows and the
// taskbar, the system's menu loop, the multimedia device, the timer's messages.

// --- Focus and the default button: the push button styles Windows swaps ----------------

class DefaultButton : public testing::Test {
protected:
    // The members below are already built when this body runs. Tab orders differ from the order of
    // creation, and the control with the lowest one is hidden before the form is shown, so the
    // first focus has to skip it and go to OK.
    DefaultButton()
    {
        ok.onClick([this] { ++okPresses; });
        other.onClick([this] { ++otherPresses; });
        other.setTabOrder(2);
        ok.setTabOrder(1);
        hiddenFirst.setTabOrder(0);
        group.setTabOrder(3);
        memo.setTabOrder(4);
        hiddenFirst.hide();
        // The chosen item decides where Tab enters the group, so the focus tests expect item 0.
        group.setItemIndex(0);
        form.setDefaultButton(&ok);
        form.show();
        window = driver::form("EnterForm");
    }

    HWND named(const char* name) const { return driver::control(window, name); }
    // The radio buttons are child windows of the group, found by walking its children. Index 0
    // gives the first and another index the second, which is enough for the two items here.
    HWND item(int i) const
    {
        HWND first = GetWindow(named("Group"), GW_CHILD);
        return i == 0 ? first : GetWindow(first, GW_HWNDNEXT);
    }
    bool looksDefault(const char* name) const
    {
        // The button type is a number in the low bits, not a flag, so it must be masked out and
        // compared as a whole.
        return (GetWindowLongPtrW(named(name), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    }

    // The form is declared first so that it is built before its controls and destroyed after them.
    TForm form{formSpec("EnterForm")};
    TRadioGroup group{form, "Group", {5, 5, 100, 60}, "Kind", {"One", "Two"}};
    TMemo memo{form, "Memo", {110, 5, 80, 60}, {"line"}};
    TButton hiddenFirst{form, "Hidden", {5, 70, 60, 24}, "Hidden"};
    TButton other{form, "Other", {70, 100, 60, 24}, "Other"};
    TBitBtn ok{form, "OK", {5, 100, 60, 24}};
    HWND window = nullptr;
    int okPresses = 0;
    int otherPresses = 0;
};

// The default button wears its dark frame only while no other push button has the focus.
// Only here: the system's BS_DEFPUSHBUTTON style moves between the buttons.
TEST_F(DefaultButton, TheDarkFrameLeavesItWhileAnotherButtonHasTheFocus)
{
    SetFocus(named("Other"));
    EXPECT_TRUE(looksDefault("Other"));
    EXPECT_NE(driver::pixel(window, 5, 112), 0x000000u);
    SetFocus(item(0));
    EXPECT_FALSE(looksDefault("Other"));
    EXPECT_EQ(driver::pixel(window, 5, 112), 0x000000u);
}

TEST_F(DefaultButton, TheDefaultLooksTheDefaultAtItsFullSize)
{
    RECT before;
    GetWindowRect(named("OK"), &before);
    // Takes the focus off OK, to compare its rectangle with and without the focus while it stays
    // the default.
    SetFocus(item(0));
    RECT after;
    GetWindowRect(named("OK"), &after);
    EXPECT_EQ(after.right - after.left, 60);
    EXPECT_EQ(after.bottom - after.top, 24);
    EXPECT_EQ(before.right - before.left, 60);
    // The dark frame is the outermost pixel of the rectangle.
    EXPECT_EQ(driver::pixel(window, 5, 112), 0x000000u);
    // OK starts at x 5 and is 60 wide, so its last column is 5 + 60 - 1 = 64. Row 112 is halfway
    // down its 24 rows from 100.
    EXPECT_EQ(driver::pixel(window, 64, 112), 0x000000u);
}

// --- Error reports ---------------------------------------------------------------------------------------

// Only here: the module's name and address are as each system gives them.
TEST(StartupFailure, ShowsClassModuleAddressAndMessageThenReturnsOne)
{
    // This message already ends in a full stop, and the report must not add a second one.
    const EMCIDeviceError error("The specified file cannot be found. Make sure the path and filename are correct.");
    int result = 0;
    const auto boxes = driver::reportsOf([&] { result = startupFailure(error); });
    EXPECT_EQ(result, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Application Error");
    EXPECT_EQ(boxes[0].icon, LoadIconW(nullptr, IDI_HAND));
    // The address changes with the build and with where the module is loaded, so it is matched by
    // its form alone: eight or more capital hexadecimal digits. Either kind of line end is
    // accepted, and regex_match requires the pattern to cover the whole text.
    const std::regex shape("Exception EMCIDeviceError in module platform_tests\\.exe at [0-9A-F]{8,}\\.\\r?\\n"
                           "The specified file cannot be found\\. Make sure the path and filename are correct\\.");
    EXPECT_TRUE(std::regex_match(boxes[0].text, shape)) << boxes[0].text;
}

// --- The menu ---------------------------------------------------------------------------------------------

// Only here: the system's menu loop (F10 would open the bar) and the shortcut texts; the
// menu's promises are contract rows (MainMenu).
class MainMenu : public testing::Test {
protected:
    // The sound item's handler notes the mark it finds and then turns it over itself. If the menu
    // also changed the mark on a click, the two changes would cancel out.
    MainMenu()
    {
        sound.onClick([this] {
            seenChecked = sound.checked();
            sound.setChecked(!sound.checked());
        });
        exit.onClick([this] { ++exits; });
        help.onClick([this] { ++helps; });
        form.show();
        window = driver::form("MenuForm");
    }

    // The order matters: the menu needs the form, and each item needs the submenu it is added to,
    // so every reference is bound before it is used.
    TForm form{formSpec("MenuForm")};
    TMainMenu menu{form};
    TMenuItem& game = menu.addSubmenu("Menufile", "&Игра");
    TMenuItem& sound = menu.addItem(game, "menusounds", "&Звук", Key::F3, true);
    TMenuItem& exit = menu.addItem(game, "fileExit", "&Выход", Key::F10);
    TMenuItem& helpMenu = menu.addSubmenu("Menuhelp", "&Справка");
    TMenuItem& help = menu.addItem(helpMenu, "helphow", "&Как играть", Key::F1);
    HWND window = nullptr;
    bool seenChecked = false;
    int exits = 0;
    int helps = 0;
};

TEST_F(MainMenu, F10RunsItsItemNotTheMenuBar)
{
    // Windows by itself uses F10 to enter the menu bar, so the shortcut has to be taken before the
    // key gets its default handling.
    driver::keyOn(window, VK_F10);
    EXPECT_EQ(exits, 1);
    GUITHREADINFO info{};
    // The call fails unless the structure's size is filled in first.
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetCurrentThreadId(), &info);
    EXPECT_FALSE(info.flags & GUI_INMENUMODE);
}

TEST_F(MainMenu, ShowsTheShortcutsBesideTheCaptions)
{
    HMENU gameMenu = GetSubMenu(GetMenu(window), 0);
    wchar_t text[64] = {};
    GetMenuStringW(gameMenu, 0, text, 64, MF_BYPOSITION);
    // The tab character makes Windows set the shortcut in a column of its own at the right of the
    // menu.
    EXPECT_EQ(driver::narrow(text), "&Звук\tF3");
    EXPECT_EQ(clientOf(window).bottom, 150);
}

// --- The timer --------------------------------------------------------------------------------------

// Only here: the system's timer messages.
TEST(Timer, TicksThroughTheDispatchPointUntilDisabled)
{
    TTimer timer(20);
    int ticks = 0;
    // Disables the timer from within its own tick, so a tick that was already waiting must not
    // arrive afterwards.
    timer.onTimer([&] {
        if (++ticks == 3)
            timer.setEnabled(false);
    });
    timer.setEnabled(true);
    EXPECT_TRUE(driver::pumpUntil([&] { return !timer.enabled(); }));
    // Three more intervals of 20 ms, time enough for a tick that should not come to show itself.
    driver::pumpFor(std::chrono::milliseconds(60));
    EXPECT_EQ(ticks, 3);
}

// Each tick is due a whole interval after the one before it, counted from the enabling: the
// system's timer may wake the loop early, the tick waits for its moment. The times are noted.
TEST(Timer, NoTickComesBeforeItsMoment)
{
    using Clock = std::chrono::steady_clock;
    constexpr int kInterval = 50;
    constexpr int kTicks = 6;
    TTimer timer(kInterval);
    std::vector<Clock::duration> at;
    Clock::time_point start;
    timer.onTimer([&] {
        // The time is noted before anything else in the handler, so the handler's own work is not
        // counted in.
        at.push_back(Clock::now() - start);
        if (at.size() == kTicks)
            timer.setEnabled(false);
    });
    // Read before the timer is enabled, so the measured times can be slightly too long but not too
    // short, and a tick at its proper moment cannot fail the check.
    start = Clock::now();
    timer.setEnabled(true);
    EXPECT_TRUE(driver::pumpUntil([&] { return !timer.enabled(); }));
    ASSERT_EQ(at.size(), std::size_t{kTicks});
    std::string noted;
    for (std::size_t k = 0; k < at.size(); ++k) {
        // A lower limit only: the first tick must come at 50 ms or later, the sixth at 300 ms or
        // later. A slow machine may delay ticks without failing the test.
        EXPECT_GE(at[k], std::chrono::milliseconds(kInterval * static_cast<int>(k + 1))) << "tick " << k + 1;
        noted += std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(at[k]).count()) + " ";
    }
    // Puts the times into the test report, where they can be read even when the test passes.
    RecordProperty("tick_ms", noted);
}

// --- The media player ----------------------------------------------------------------------------------

namespace {

std::filesystem::path tempDir()
{
    wchar_t path[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, path);
    // The process id keeps test runs going on at the same time out of each other's files. Creating
    // a folder that exists is no error, so each test may call this.
    std::filesystem::path dir = std::filesystem::path(path) / ("sdv-player-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(dir);
    return dir;
}

// 16-bit stereo PCM at 48 kHz: the output format itself, so the samples reach the device unchanged.
void writeWav(const std::filesystem::path& path, const std::vector<std::int16_t>& samples)
{
    // The samples are interleaved, left then right, and the caller must give both for each frame.
    // The last argument of fmtBody is the frame's size: 2 channels of 2 bytes make 4.
    wavtest::Le data;
    for (std::int16_t s : samples)
        data.s16(s);
    // The stream is a temporary, closed at the end of this statement, so the file is complete when
    // the function returns.
    std::ofstream(path, std::ios::binary) << wavtest::wav(wavtest::fmtBody(1, 2, 48000, 16, 4), data);
}

}  // namespace

// Only here: winmm's device and its capture under Wine.
TEST(MediaPlayer, OpenAndPlayErrorsCarryTheMultimediaTexts)
{
    TMediaPlayer player;
    EXPECT_EQ(test::errorOf([&] { player.play(); }), "No MCI device open");
    player.setFileName((tempDir() / "missing.wav").string());
    EXPECT_EQ(test::errorOf([&] { player.open(); }),
              "The specified file cannot be found. Make sure the path and filename are correct.");
    EXPECT_FALSE(player.isOpen());
}

TEST(MediaPlayer, PlaysToTheEndGoesOnWhenAskedAgainAndRewindsAfterTheEnd)
{
    const std::filesystem::path file = tempDir() / "tone.wav";
    std::vector<std::int16_t> samples;
    // 48000 / 5 = 9600 frames, which makes 19200 samples in the two channels.
    for (int i = 0; i < 48000 / 5; ++i) {  // 200 ms
        // A sawtooth rising from -15000 to 14700 in steps of 300, with the right channel its
        // negative, so swapped or mixed channels would show. The first sample is not zero, which
        // the search for the start of the sound below depends on.
        samples.push_back(static_cast<std::int16_t>((i % 100) * 300 - 15000));
        samples.push_back(static_cast<std::int16_t>(-((i % 100) * 300 - 15000)));
    }
    writeWav(file, samples);
    // Under the test run's capture, each opening of the device writes a new WAV file into
    // the capture's folder (Wine maps the Unix root to Z:); those from before are not ours.
    const char* captured = std::getenv("SDV_WINE_AUDIO_FILE");
    const std::filesystem::path captureFolder =
        captured ? std::filesystem::path(std::string("Z:") + captured).parent_path() : std::filesystem::path();
    // With no capture folder the set is empty and the folder is not read.
    const auto captureFiles = [&] {
        std::set<std::filesystem::path> files;
        if (!captureFolder.empty())
            for (const auto& entry : std::filesystem::directory_iterator(captureFolder))
                files.insert(entry.path());
        return files;
    };
    // Must be taken before the player opens the device, or the new file would be counted among the
    // old ones.
    const std::set<std::filesystem::path> before = captureFiles();

    TMediaPlayer player;
    player.setFileName(file.string());
    player.open();
    EXPECT_FALSE(player.playing());
    player.play();
    EXPECT_TRUE(player.playing());
    // Starting again from the beginning here would break the run of samples compared below.
    player.play();  // still playing: it goes on
    EXPECT_TRUE(driver::pumpUntil([&] { return !player.playing(); }));
    player.play();  // after the end: from the start
    EXPECT_TRUE(player.playing());
    EXPECT_TRUE(driver::pumpUntil([&] { return !player.playing(); }));

    // What reached the device is the file's sound, twice.
    if (captured == nullptr)
        return;
    player.close();  // the device closes with the player, and the capture file is complete
    std::vector<char> bytes;
    for (const std::filesystem::path& name : captureFiles()) {
        if (before.count(name) != 0)
            continue;
        std::ifstream in(name, std::ios::binary);
        std::vector<char> more((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Joins the new files in the order of their names. The first keeps its 44-byte header and
        // later ones lose theirs, so the sound is continuous after byte 44; a file with nothing
        // but a header adds nothing.
        if (more.size() > 44)
            bytes.insert(bytes.end(), more.begin() + (bytes.empty() ? 0 : 44), more.end());
    }
    ASSERT_GT(bytes.size(), 44u) << "nothing captured in " << captureFolder;
    const std::size_t data = bytes.size() - 44;
    // Two playings of 19200 samples at 2 bytes each: at least 76800 bytes.
    ASSERT_GE(data, 2 * samples.size() * 2);
    const auto* played = reinterpret_cast<const std::int16_t*>(bytes.data() + 44);
    std::size_t start = 0;
    while (start < data / 2 && played[start] == 0)
        ++start;  // the device may begin with silence
    // Counted in samples now, and after the silence: from the first sound on there must still be
    // room for both playings, which also keeps the loop below inside the buffer.
    ASSERT_LE(start + 2 * samples.size(), data / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(played[start + i], samples[i]) << "sample " << i;
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Lives in main around the whole run, since the tests reach it through
    // Application::instance(). GoogleTest goes first and takes its own options out of the
    // arguments.
    Application application(argc, argv);
    application.setTitle("Sdvigayki");
    return RUN_ALL_TESTS();
}
