// The real game started without its click sound: no window, the stop box titled
// "Application Error" with its two lines, and exit code 1 once it is answered.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/win32/driver.h"

namespace {

namespace fs = std::filesystem;

// The game is built beside its data files in game/, two folders above this program.
fs::path gameFolder()
{
    // GetModuleFileNameW with a null module gives the path of this very program, so the result
    // does not depend on the current directory.
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    // The first parent_path drops the file name, the other two climb two folders:
    // X/tests/win32/t.exe gives X/game.
    return fs::path(self).parent_path().parent_path().parent_path() / "game";
}

struct Found {
    HWND box = nullptr;
    bool mainWindow = false;
};

// The windows of the process: its stop box, and whether a main window came up.
Found windowsOf(DWORD process)
{
    // Carries the process id into the callback and the findings out of it. The lambda captures
    // nothing, as a plain Windows callback requires, so both travel through the LPARAM.
    struct Search {
        DWORD process;
        Found found;
    } search{process, {}};
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(parameter);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            // TRUE keeps the enumeration going; hidden windows are passed over, so only what a
            // player could see counts.
            if (owner != s.process || !IsWindowVisible(window))
                return TRUE;
            wchar_t windowClass[64] = {};
            GetClassNameW(window, windowClass, 64);
            const std::string title = driver::textOf(window);
            // #32770 is the window class of Windows dialog boxes. Class and title must both match,
            // so another window with the same title is not taken for the box.
            if (std::wstring(windowClass) == L"#32770" && title == "Application Error")
                s.found.box = window;
            if (title == "Сдвигайки")
                s.found.mainWindow = true;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

TEST(StartupFailure, WithoutTheClickSoundTheGameShowsTheBoxAndEndsWithOne)
{
    const fs::path game = gameFolder() / "sdvigayki.exe";
    ASSERT_TRUE(fs::exists(game)) << game.string();
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // The process id in the name keeps test programs running at the same time out of each other's
    // folder.
    const fs::path folder = fs::path(temp) / ("sdv-start-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(folder);
    // Only the bitmaps and success.wav are copied. The click sound stays behind, which is the
    // failure under test.
    for (const auto& entry : fs::directory_iterator(gameFolder()))
        if (entry.path().extension() == ".bmp" || entry.path().filename() == "success.wav")
            fs::copy_file(entry.path(), folder / entry.path().filename(), fs::copy_options::overwrite_existing);

    // CreateProcessW may write into its command line, hence a mutable string; the quotes keep a
    // path with spaces in one piece.
    std::wstring commandLine = L"\"" + game.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The program starts from its build folder, but its current directory is the incomplete copy.
    ASSERT_TRUE(CreateProcessW(game.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               folder.c_str(), &startup, &process));

    Found found;
    const auto until = GetTickCount64() + 30000;
    // The wait is both the 50 ms pause between looks and the check that the game still runs: an
    // early exit ends the loop with no box found.
    while (found.box == nullptr && GetTickCount64() < until &&
           WaitForSingleObject(process.hProcess, 50) == WAIT_TIMEOUT)
        found = windowsOf(process.dwProcessId);
    ASSERT_NE(found.box, nullptr) << "no 'Application Error' box";
    EXPECT_FALSE(found.mainWindow);
    const std::string text = driver::textOf(GetDlgItem(found.box, 0xffff));
    // The address varies from build to build, so any eight or more upper-case hex digits pass; the
    // line break may be CR LF or LF alone.
    const std::regex shape("Exception EMCIDeviceError in module sdvigayki\\.exe at [0-9A-F]{8,}\\.\\r?\\n"
                           "The specified file cannot be found\\. Make sure the path and filename are correct\\.");
    EXPECT_TRUE(std::regex_match(text, shape)) << text;

    SendMessageW(GetDlgItem(found.box, IDOK), BM_CLICK, 0, 0);
    ASSERT_EQ(WaitForSingleObject(process.hProcess, 10000), WAIT_OBJECT_0);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    EXPECT_EQ(exitCode, 1u);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::error_code ignored;
    // With an error_code, a folder that cannot be removed does not throw and so cannot fail the
    // test.
    fs::remove_all(folder, ignored);
}

}  // namespace
