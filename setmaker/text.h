// The set maker's own small helpers for names and texts (UTF-8 throughout).
#pragma once

#include <filesystem>
#include <string>

namespace customset::detail {

inline std::filesystem::path pathOf(const std::string& utf8)
{
    // The char8_t string tells path that the bytes are UTF-8; from a plain std::string Windows
    // would read them in its narrow code page and garble Cyrillic names.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string utf8Of(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    // A char8_t string does not convert to std::string, so the bytes are copied one by one,
    // unchanged.
    return std::string(text.begin(), text.end());
}

inline std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

inline std::string guillemets(const std::string& text)
{
    return "«" + text + "»";
}

inline std::string sizeText(int width, int height)
{
    return std::to_string(width) + " × " + std::to_string(height);
}

}  // namespace customset::detail
