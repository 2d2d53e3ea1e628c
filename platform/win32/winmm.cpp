// The system's winmm.dll, loaded by hand from the system's folder.
#include "platform/win32/winmm.h"

#include <string>

namespace platform::detail {

namespace {

HMODULE loadSystemWinmm()
{
    // The flag limits the search to the system's folder, for winmm.dll itself and for the DLLs it
    // imports in turn.
    HMODULE module = LoadLibraryExW(L"winmm.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module != nullptr || GetLastError() != ERROR_INVALID_PARAMETER)
        return module;
    // A system that knows no search flags: the same file by its full name.
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    // On success the length excludes the closing NUL; a buffer too small gives the size needed
    // instead, so a length of MAX_PATH or more means folder holds no usable path.
    if (length == 0 || length >= MAX_PATH)
        return nullptr;
    const std::wstring path = std::wstring(folder, length) + L"\\winmm.dll";
    return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

template <typename Function>
bool resolve(HMODULE module, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return function != nullptr;
}

}  // namespace

const Winmm& winmm()
{
    // Filled in once, even when several threads call first. A failed load is kept as well: later
    // calls get the same empty table and do not try again.
    static const Winmm functions = [] {
        Winmm f;
        HMODULE module = loadSystemWinmm();
        // The chain stops at the first missing function and the half-filled f is dropped.
        // waveOutClose comes last, and loaded() looks at it alone. The module is not freed, as the
        // pointers lead into it.
        if (module != nullptr && resolve(module, "timeBeginPeriod", f.timeBeginPeriod) &&
            resolve(module, "timeEndPeriod", f.timeEndPeriod) &&
            resolve(module, "waveOutGetNumDevs", f.waveOutGetNumDevs) &&
            resolve(module, "waveOutOpen", f.waveOutOpen) &&
            resolve(module, "waveOutPrepareHeader", f.waveOutPrepareHeader) &&
            resolve(module, "waveOutWrite", f.waveOutWrite) &&
            resolve(module, "waveOutUnprepareHeader", f.waveOutUnprepareHeader) &&
            resolve(module, "waveOutReset", f.waveOutReset) && resolve(module, "waveOutClose", f.waveOutClose))
            return f;
        return Winmm{};
    }();
    return functions;
}

}  // namespace platform::detail
