// The window tests at 192 DPI. Wine takes the DPI from the prefix's LogPixels as a
// program starts, so this program sets it, runs itself again with --at-192 for the
// tests, and sets it back before it ends, whatever the tests gave; CTest runs it alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/application.h"
#include "tests/win32/driver.h"

namespace {

constexpr wchar_t kDesktopKey[] = L"Control Panel\\Desktop";
constexpr wchar_t kLogPixels[] = L"LogPixels";
constexpr char kChildFlag[] = "--at-192";

int runAt192()
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return 2;
    DWORD previous = 0;
    DWORD size = sizeof previous;
    const bool hadValue =
        RegQueryValueExW(key, kLogPixels, nullptr, nullptr, reinterpret_cast<BYTE*>(&previous), &size) == ERROR_SUCCESS;
    const DWORD dpi = 192;
    RegSetValueExW(key, kLogPixels, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);

    std::wstring command = GetCommandLineW();
    command += L" " + driver::widen(kChildFlag);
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
    return static_cast<int>(status);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || std::strcmp(argv[argc - 1], kChildFlag) != 0)
        return runAt192();
    --argc;
    testing::InitGoogleTest(&argc, argv);
    platform::Application application(argc, argv);
    application.setTitle("Sdvigayki");
    return RUN_ALL_TESTS();
}
