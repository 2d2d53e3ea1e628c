// The interface's UTF-8 and the system's UTF-16.
#include "platform/win32/utf16.h"

#include <windows.h>

namespace platform::detail {

namespace {

// Two passes: the first measures, the second fills. On failure utf16 is left empty.
bool convert(std::string_view utf8, DWORD flags, std::wstring& utf16)
{
    utf16.clear();
    // The system call treats a zero size as an error, so empty text is answered here as a success.
    if (utf8.empty())
        return true;
    const int length = MultiByteToWideChar(CP_UTF8, flags, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (length <= 0)
        return false;
    utf16.resize(static_cast<std::size_t>(length));
    MultiByteToWideChar(CP_UTF8, flags, utf8.data(), static_cast<int>(utf8.size()), utf16.data(), length);
    return true;
}

}  // namespace

std::wstring widen(std::string_view utf8)
{
    std::wstring utf16;
    // Without the strict flag, bad sequences are replaced instead of failing the call.
    convert(utf8, 0, utf16);
    return utf16;
}

bool widenName(std::string_view utf8, std::wstring& utf16)
{
    // The strict flag refuses bad UTF-8. A NUL is valid there, so it needs its own search.
    return convert(utf8, MB_ERR_INVALID_CHARS, utf16) && utf16.find(L'\0') == std::wstring::npos;
}

std::string narrow(std::wstring_view utf16)
{
    if (utf16.empty())
        return {};
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), utf8.data(), length, nullptr,
                        nullptr);
    return utf8;
}

}  // namespace platform::detail
