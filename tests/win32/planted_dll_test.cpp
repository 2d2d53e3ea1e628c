// The real game started from a folder where a winmm.dll and a msimg32.dll lie beside it,
// as in a download folder: neither runs, and the game still starts and plays its sound.
// Under Wine the test runs with the loader told to take these two from the search path
// before its own, as Windows does (tests/win32/CMakeLists.txt).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/win32/driver.h"

namespace {

namespace fs = std::filesystem;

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

const std::vector<std::wstring> kPlanted = {L"winmm.dll", L"msimg32.dll"};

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

HWND mainWindowOf(DWORD process)
{
    struct Search {
        DWORD process;
        HWND found;
    } search{process, nullptr};
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(parameter);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            RECT client{};
            GetClientRect(window, &client);
            if (owner == s.process && IsWindowVisible(window) && client.right > 0 &&
                driver::textOf(window) == "Сдвигайки")
                s.found = window;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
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

class PlantedDlls : public testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        m_folder = fs::path(temp) / ("sdv-planted-" + std::to_string(GetCurrentProcessId()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        for (const auto& entry : fs::directory_iterator(gameFolder()))
            if (entry.is_regular_file())
                fs::copy_file(entry.path(), m_folder / entry.path().filename());
        for (const std::wstring& name : kPlanted)
            fs::copy_file(ownFolder() / "marker_dll.dll", m_folder / name);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    fs::path m_folder;
};

TEST_F(PlantedDlls, BesideTheGameNeverRunWhileItPlays)
{
    // The mark works: the DLL loaded by its full name leaves one.
    const fs::path probe = m_folder / "probe" / "marker.dll";
    fs::create_directories(probe.parent_path());
    fs::copy_file(ownFolder() / "marker_dll.dll", probe);
    HMODULE loaded = LoadLibraryW(probe.c_str());
    ASSERT_NE(loaded, nullptr);
    FreeLibrary(loaded);
    ASSERT_TRUE(fs::exists(probe.wstring() + L".ran"));

    const fs::path capture = captureFolder();
    ASSERT_FALSE(capture.empty()) << "SDV_WINE_AUDIO_FILE is not set: run under scripts/wine_tests.sh";
    const std::set<fs::path> capturedBefore = filesIn(capture);

    const fs::path game = m_folder / "sdvigayki.exe";
    std::wstring commandLine = L"\"" + game.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(game.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               m_folder.c_str(), &startup, &process));

    HWND top = nullptr;
    EXPECT_TRUE(waitFor([&] { return (top = mainWindowOf(process.dwProcessId)) != nullptr; }, 30000))
        << "the game showed no main window";
    if (top != nullptr) {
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
    }
    if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    for (const std::wstring& name : kPlanted)
        EXPECT_FALSE(fs::exists(m_folder / (name + L".ran"))) << driver::narrow(name) << " beside the game ran";
}

}  // namespace
