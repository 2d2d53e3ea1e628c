// Our two programs started from a folder where marked copies of the DLLs they load lie
// beside them, as in a download folder: none runs, and each still does its work (the
// game a move with its sound, the set maker its file dialog and a set from a photo).
// Under Wine each program starts with the loader told to take the planted names from the
// search path before its own, as Windows does.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/win32/driver.h"

namespace {

namespace fs = std::filesystem;

using Names = std::vector<std::wstring>;

// What each program loads under Wine 8.0 (its loader's loaddll channel: the game through a
// move with its sound, the set maker through its file dialog and a photo), less what
// Windows never looks for beside a program: its known DLLs (kernel32, user32, gdi32,
// advapi32, sechost, imm32, msvcrt, ole32, oleaut32, combase, rpcrt4, shell32, shlwapi,
// shcore, comdlg32), the DLLs that only known DLLs import (kernelbase, win32u, ucrtbase),
// and Wine's own drivers (winex11.drv, winealsa.drv), which Windows has not.
const Names kGameLoads = {L"winmm.dll", L"msacm32.dll", L"mmdevapi.dll", L"uxtheme.dll", L"msimg32.dll"};
const Names kSetMakerLoads = {L"uxtheme.dll",  L"comctl32.dll",     L"compstui.dll", L"winspool.drv",
                              L"msimg32.dll",  L"explorerframe.dll", L"propsys.dll",  L"windowscodecs.dll"};
// Loaded into both under Wine before the program's first line, as imports of Wine's own
// user32.dll (its import table names them). Windows' user32 is a known DLL, and the
// programs' load configuration tells Windows' loader to take their imports' imports from
// the system's folder; Wine's loader does not read that field. So these run under Wine
// alone, and only with the native-first order planted here.
const Names kWineUser32Imports = {L"version.dll", L"zlib1.dll"};

// This program's folder, and the game's with its data files: game/, two folders above.
fs::path ownFolder()
{
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return fs::path(self).parent_path();
}

fs::path gameFolder()
{
    return ownFolder().parent_path().parent_path() / "game";
}

// The set maker as the build made it, by the Unix path Wine shows as drive Z:.
fs::path setMaker()
{
    std::string path = SDV_SET_MAKER_EXE;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return fs::path("Z:" + path);
}

// The sound capture's folder of scripts/wine_tests.sh, as Wine names the Unix path.
fs::path captureFolder()
{
    const char* file = std::getenv("SDV_WINE_AUDIO_FILE");
    return file ? fs::path(std::string("Z:") + file).parent_path() : fs::path();
}

std::set<fs::path> filesIn(const fs::path& folder)
{
    std::set<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.insert(entry.path());
    return files;
}

// Whether a captured WAV file holds a sample other than silence.
bool holdsSound(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    for (std::size_t at = 44; at < bytes.size(); ++at)
        if (bytes[at] != 0)
            return true;
    return false;
}

bool waitFor(const std::function<bool()>& done, DWORD milliseconds)
{
    const auto until = GetTickCount64() + milliseconds;
    while (!done()) {
        if (GetTickCount64() >= until)
            return false;
        Sleep(50);
    }
    return true;
}

// A shown top-level window of the process with this title.
HWND windowOf(DWORD process, const std::string& title)
{
    struct Search {
        DWORD process;
        const std::string* title;
        HWND found;
    } search{process, &title, nullptr};
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(parameter);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            RECT client{};
            GetClientRect(window, &client);
            if (owner == s.process && IsWindowVisible(window) && client.right > 0 && driver::textOf(window) == *s.title)
                s.found = window;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND waitForWindow(DWORD process, const std::string& title, DWORD milliseconds = 30000)
{
    HWND found = nullptr;
    waitFor([&] { return (found = windowOf(process, title)) != nullptr; }, milliseconds);
    return found;
}

// The first shown edit field among the window's children: the file dialog's file name.
HWND editFieldOf(HWND dialog)
{
    HWND found = nullptr;
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM data) -> BOOL {
            wchar_t kind[32] = {};
            GetClassNameW(child, kind, 32);
            if (_wcsicmp(kind, L"Edit") == 0 && IsWindowVisible(child)) {
                *reinterpret_cast<HWND*>(data) = child;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// A 64 × 48 photo with a little of every colour, as a 24-bit BMP.
void writePhoto(const fs::path& file)
{
    const int width = 64, height = 48, row = width * 3;
    const auto le = [](std::ofstream& out, std::uint32_t value, int bytes) {
        for (int k = 0; k < bytes; ++k)
            out.put(static_cast<char>((value >> (8 * k)) & 0xFF));
    };
    std::ofstream out(file, std::ios::binary);
    out.write("BM", 2);
    le(out, 54 + row * height, 4), le(out, 0, 4), le(out, 54, 4);
    le(out, 40, 4), le(out, width, 4), le(out, height, 4), le(out, 1, 2), le(out, 24, 2);
    le(out, 0, 4), le(out, static_cast<std::uint32_t>(row * height), 4), le(out, 2835, 4), le(out, 2835, 4);
    le(out, 0, 4), le(out, 0, 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            le(out, static_cast<std::uint32_t>((x * 4) | ((y * 5) << 8) | (((x + y) * 2) << 16)), 3);
}

// Whether the environment tells Wine's loader to take each of these names from the
// search path first (tests/win32/CMakeLists.txt sets it for each row): Wine's loader
// prefers its own DLLs otherwise, where Windows takes what it finds first. The loader of
// a program started from here reads it from the environment Wine itself was started
// with, so a row cannot set it for its own launches.
std::vector<std::string> notTakenFirst(const Names& planted)
{
    wchar_t overrides[4096] = {};
    GetEnvironmentVariableW(L"WINEDLLOVERRIDES", overrides, 4096);
    std::set<std::wstring> nativeFirst;
    std::wstring rest = overrides;
    while (!rest.empty()) {
        const std::wstring group = rest.substr(0, rest.find(L';'));
        rest = group.size() < rest.size() ? rest.substr(group.size() + 1) : L"";
        const std::size_t equals = group.find(L'=');
        if (equals == std::wstring::npos || group.substr(equals + 1) != L"n,b")
            continue;
        std::wstring names = group.substr(0, equals) + L",";
        for (std::size_t at; (at = names.find(L',')) != std::wstring::npos; names.erase(0, at + 1))
            nativeFirst.insert(names.substr(0, at));
    }
    std::vector<std::string> missing;
    for (const std::wstring& name : planted) {
        const bool dll = name.size() > 4 && _wcsicmp(name.c_str() + name.size() - 4, L".dll") == 0;
        if (!nativeFirst.count(dll ? name.substr(0, name.size() - 4) : name))
            missing.push_back(driver::narrow(name));
    }
    return missing;
}

struct Started {
    PROCESS_INFORMATION process{};
    bool ok = false;
    ~Started()
    {
        if (!ok)
            return;
        if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0)
            TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    DWORD id() const { return process.dwProcessId; }
};

class PlantedDlls : public testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        m_folder = fs::path(temp) / ("sdv-planted-" + std::to_string(GetCurrentProcessId()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    void copyGame()
    {
        for (const auto& entry : fs::directory_iterator(gameFolder()))
            if (entry.is_regular_file())
                fs::copy_file(entry.path(), m_folder / entry.path().filename());
    }

    // Marked copies under these names beside the program; checked below for their marks.
    void plant(const Names& names)
    {
        m_planted = names;
        for (const std::wstring& name : names)
            fs::copy_file(ownFolder() / "marker_dll.dll", m_folder / name);
    }

    std::vector<std::string> plantedThatRan() const
    {
        std::vector<std::string> ran;
        for (const std::wstring& name : m_planted)
            if (fs::exists(m_folder / (name + L".ran")))
                ran.push_back(driver::narrow(name));
        return ran;
    }

    // The program in the folder, started there (as its shortcut starts it) with the
    // planted names taken from the search path first.
    void start(Started& started, const std::wstring& program, const std::wstring& arguments = L"")
    {
        const fs::path exe = m_folder / program;
        std::wstring commandLine = L"\"" + exe.wstring() + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
        ASSERT_EQ(notTakenFirst(m_planted), std::vector<std::string>{})
            << "WINEDLLOVERRIDES does not take these first: run the row through ctest";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        started.ok = CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, m_folder.c_str(),
                                    &startup, &started.process) != FALSE;
        ASSERT_TRUE(started.ok) << "could not start " << driver::narrow(program);
    }

    fs::path m_folder;
    Names m_planted;
};

TEST_F(PlantedDlls, TheMarkIsLeftByALoadedCopy)
{
    const fs::path probe = m_folder / "probe" / "marker.dll";
    fs::create_directories(probe.parent_path());
    fs::copy_file(ownFolder() / "marker_dll.dll", probe);
    HMODULE loaded = LoadLibraryW(probe.c_str());
    ASSERT_NE(loaded, nullptr);
    FreeLibrary(loaded);
    EXPECT_TRUE(fs::exists(probe.wstring() + L".ran"));
}

TEST_F(PlantedDlls, BesideTheGameNeverRunWhileItPlays)
{
    copyGame();
    plant(kGameLoads);
    const fs::path capture = captureFolder();
    ASSERT_FALSE(capture.empty()) << "SDV_WINE_AUDIO_FILE is not set: run under scripts/wine_tests.sh";
    const std::set<fs::path> capturedBefore = filesIn(capture);

    Started game;
    ASSERT_NO_FATAL_FAILURE(start(game, L"sdvigayki.exe"));
    const HWND top = waitForWindow(game.id(), "Сдвигайки");
    ASSERT_NE(top, nullptr) << "the game showed no main window";
    // The splash ends after 5.5 s; then OK deals, and the tile above the hole slides
    // down with the click sound.
    Sleep(6500);
    driver::click(top, POINT{175, 208});
    Sleep(500);
    driver::click(top, POINT{196, 144});
    const auto played = [&] {
        for (const fs::path& file : filesIn(capture))
            if (!capturedBefore.count(file) && holdsSound(file))
                return true;
        return false;
    };
    EXPECT_TRUE(waitFor(played, 10000)) << "the game played no sound";
    PostMessageW(top, WM_CLOSE, 0, 0);
    ASSERT_EQ(WaitForSingleObject(game.process.hProcess, 10000), WAIT_OBJECT_0);

    EXPECT_EQ(plantedThatRan(), std::vector<std::string>{}) << "planted beside the game, these ran";
}

TEST_F(PlantedDlls, BesideTheSetMakerNeverRunWhileItMakesASet)
{
    fs::copy_file(setMaker(), m_folder / "sdvigayki-make-custom.exe");
    plant(kSetMakerLoads);
    const fs::path photo = m_folder.parent_path() / (m_folder.filename().wstring() + L"-photo.bmp");
    writePhoto(photo);

    {
        Started maker;
        ASSERT_NO_FATAL_FAILURE(start(maker, L"sdvigayki-make-custom.exe"));
        const HWND dialog = waitForWindow(maker.id(), "Свой рисунок: выберите фотографию для игры");
        ASSERT_NE(dialog, nullptr) << "no file dialog";
        const HWND field = editFieldOf(dialog);
        ASSERT_NE(field, nullptr);
        SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(photo.c_str()));
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        const HWND box = waitForWindow(maker.id(), "Свой рисунок");
        ASSERT_NE(box, nullptr) << "no box after the photo";
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        ASSERT_EQ(WaitForSingleObject(maker.process.hProcess, 30000), WAIT_OBJECT_0);
        DWORD code = 1;
        GetExitCodeProcess(maker.process.hProcess, &code);
        EXPECT_EQ(code, 0u);
    }
    std::error_code ignored;
    fs::remove(photo, ignored);
    EXPECT_TRUE(fs::exists(m_folder / "customall.bmp")) << "the set maker wrote no set";

    EXPECT_EQ(plantedThatRan(), std::vector<std::string>{}) << "planted beside the set maker, these ran";
}

// The two that do run, and only under Wine: each program is started with them planted and
// taken first. Should a Wine keep them out, they belong in the lists above.
TEST_F(PlantedDlls, ImportsOfWinesOwnUser32RunOnlyUnderWine)
{
    if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr)
        GTEST_SKIP() << "not under Wine";
    copyGame();
    fs::copy_file(setMaker(), m_folder / "sdvigayki-make-custom.exe");
    plant(kWineUser32Imports);
    for (const wchar_t* program : {L"sdvigayki.exe", L"sdvigayki-make-custom.exe"}) {
        SCOPED_TRACE(driver::narrow(program));
        for (const std::wstring& name : m_planted)
            fs::remove(m_folder / (name + L".ran"));
        {
            Started started;
            ASSERT_NO_FATAL_FAILURE(start(started, program));
            // Their marks come before the program's first line, or never.
            waitFor([&] { return plantedThatRan().size() == m_planted.size(); }, 10000);
            TerminateProcess(started.process.hProcess, 1);
        }
        std::vector<std::string> expected;
        for (const std::wstring& name : m_planted)
            expected.push_back(driver::narrow(name));
        EXPECT_EQ(plantedThatRan(), expected);
        std::printf("beside %s under Wine, these imports of Wine's user32 ran:", driver::narrow(program).c_str());
        for (const std::string& name : plantedThatRan())
            std::printf(" %s", name.c_str());
        std::printf("\n");
    }
}

}  // namespace
