// Finds a file by the name the game asks for, in whatever letter case it was saved.
#include "platform/file_lookup.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <system_error>

namespace platform {

namespace {

std::filesystem::path pathOf(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8Of(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The code point that starts at text[at], moving at past it; a byte that starts no
// two-byte sequence is taken as it is, which is all the folding below needs.
char32_t nextCharacter(const std::string& text, std::size_t& at)
{
    const auto first = static_cast<unsigned char>(text[at++]);
    if ((first & 0xe0) == 0xc0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xc0) == 0x80)
        return (char32_t(first & 0x1f) << 6) | (static_cast<unsigned char>(text[at++]) & 0x3f);
    return first;
}

// Capitals to small letters: A–Z, А–Я, and Ѐ–Џ (Ё among them).
char32_t folded(char32_t c)
{
    if (c >= U'A' && c <= U'Z')
        return c + (U'a' - U'A');
    if (c >= U'А' && c <= U'Я')
        return c + (U'а' - U'А');
    if (c >= U'Ѐ' && c <= U'Џ')
        return c + (U'ѐ' - U'Ѐ');
    return c;
}

bool equalIgnoringCase(const std::string& a, const std::string& b)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (folded(nextCharacter(a, i)) != folded(nextCharacter(b, j)))
            return false;
    }
    return i == a.size() && j == b.size();
}

}  // namespace

std::string findFile(const std::string& name)
{
    std::error_code error;
    const std::filesystem::path path = pathOf(name);
    if (name.empty() || std::filesystem::exists(path, error))
        return name;

    const std::string wanted = utf8Of(path.filename());
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::optional<std::string> found;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string candidate = utf8Of(entry->path().filename());
        if (!equalIgnoringCase(candidate, wanted) || (found && *found <= candidate))
            continue;
        std::error_code typeError;
        if (!entry->is_directory(typeError))
            found = candidate;
    }
    if (!found)
        return name;
    return name.substr(0, name.size() - wanted.size()) + *found;
}

}  // namespace platform
