// The window tests at 192 DPI. Wine takes the DPI from the prefix's LogPixels as a
// program starts, so this program sets it, runs itself again for the tests, and sets it
// back before it ends, whatever the tests gave; CTest runs it alone. It runs itself twice:
// at 96 DPI (--at-96) the windows' drawings are recorded in a folder, at 192 (--at-192)
// every test runs, those drawings compared with the windows there (dpi_drawing_test.cpp).
// The folder is SDV_DPI_DRAWINGS where that is set, and kept; else a temporary one.
// Given --dpi=N (and a filter for the tests that hold there), it runs itself once, at N.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/application.h"
#include "tests/win32/dpi_drawings.h"
#include "tests/win32/driver.h"

namespace test {
UINT g_runDpi = 0;
}

namespace {

constexpr wchar_t kDesktopKey[] = L"Control Panel\\Desktop";
constexpr wchar_t kLogPixels[] = L"LogPixels";
constexpr char kAt96[] = "--at-96";
constexpr char kAt192[] = "--at-192";
constexpr char kDpiOption[] = "--dpi=";
constexpr char kAtOption[] = "--at-";

// The whole number after the prefix in the argument, 0 where there is none.
UINT numberAfter(const char* argument, const char* prefix)
{
    const std::size_t length = std::strlen(prefix);
    if (std::strncmp(argument, prefix, length) != 0)
        return 0;
    const unsigned long value = std::strtoul(argument + length, nullptr, 10);
    return value >= 96 && value <= 480 ? static_cast<UINT>(value) : 0;
}

DWORD runChild(DWORD dpi, const std::wstring& arguments)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return 2;
    DWORD previous = 0;
    DWORD size = sizeof previous;
    const bool hadValue =
        RegQueryValueExW(key, kLogPixels, nullptr, nullptr, reinterpret_cast<BYTE*>(&previous), &size) == ERROR_SUCCESS;
    RegSetValueExW(key, kLogPixels, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);

    std::wstring command = GetCommandLineW();
    command += arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    for (HANDLE handle : {startup.hStdOutput, startup.hStdError})
        SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    PROCESS_INFORMATION child{};
    DWORD status = 2;
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child)) {
        WaitForSingleObject(child.hProcess, INFINITE);
        GetExitCodeProcess(child.hProcess, &status);
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
    }

    if (hadValue)
        RegSetValueExW(key, kLogPixels, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&previous), sizeof previous);
    else
        RegDeleteValueW(key, kLogPixels);
    RegCloseKey(key);
    return status;
}

int runAt96And192()
{
    wchar_t given[MAX_PATH] = {};
    std::wstring folder;
    bool temporary = false;
    if (GetEnvironmentVariableW(L"SDV_DPI_DRAWINGS", given, MAX_PATH) > 0) {
        folder = given;
    } else {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        folder = std::wstring(temp) + L"sdv-dpi-drawings-" + std::to_wstring(GetCurrentProcessId());
        temporary = true;
        SetEnvironmentVariableW(L"SDV_DPI_DRAWINGS", folder.c_str());
    }
    CreateDirectoryW(folder.c_str(), nullptr);
    // The run at 96 DPI only where this program has the drawings' suite.
    bool drawings = false;
    const testing::UnitTest& tests = *testing::UnitTest::GetInstance();
    for (int i = 0; i < tests.total_test_suite_count(); ++i)
        drawings = drawings || std::strcmp(tests.GetTestSuite(i)->name(), test::kDrawingsSuite) == 0;
    const std::wstring only = L" --gtest_filter=" + driver::widen(test::kDrawingsSuite) + L".*";
    DWORD status = drawings ? runChild(96, only + L" " + driver::widen(kAt96)) : 0;
    if (status == 0)
        status = runChild(192, L" " + driver::widen(kAt192));
    if (temporary) {
        WIN32_FIND_DATAW found{};
        HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do
                DeleteFileW((folder + L"\\" + found.cFileName).c_str());
            while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(folder.c_str());
    }
    return static_cast<int>(status);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2)
        test::g_runDpi = numberAfter(argv[argc - 1], kAtOption);
    UINT only = 0;
    for (int i = 1; i < argc; ++i)
        only = std::max(only, numberAfter(argv[i], kDpiOption));
    if (test::g_runDpi == 0)
        return only != 0 ? static_cast<int>(runChild(only, L" " + driver::widen(kAtOption + std::to_string(only))))
                         : runAt96And192();
    --argc;
    // The DPI the run was asked for is this program's, not the tests'.
    argc = static_cast<int>(std::remove_if(argv + 1, argv + argc, [](const char* argument) {
                                return numberAfter(argument, kDpiOption) != 0;
                            }) - argv);
    testing::InitGoogleTest(&argc, argv);
    platform::Application application(argc, argv);
    application.setTitle("Sdvigayki");
    return RUN_ALL_TESTS();
}
