// The interface's UTF-8 and the system's UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace platform::detail {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// widen for names: false when utf8 is not UTF-8 or holds a NUL, as no file has such a name.
bool widenName(std::string_view utf8, std::wstring& utf16);

}  // namespace platform::detail
