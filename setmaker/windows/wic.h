// Text conversions and system messages of the Windows set maker.
#pragma once

#include <string>

namespace customset {

std::wstring wideOf(const std::string& utf8);
std::string utf8Of(const std::wstring& wide);
// The system's text for a Win32 error or an HRESULT, without its final full stop.
std::string systemMessage(unsigned long code);

}  // namespace customset
