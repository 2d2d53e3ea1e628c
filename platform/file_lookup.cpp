// Finds a file by the name the game asks for, in whatever letter case it was saved.
#include "platform/file_lookup.h"

#include "platform/file_system.h"

#include <cstddef>
#include <optional>

namespace platform {

namespace {

#ifdef _WIN32
constexpr const char* kSeparators = "/\\";
#else
constexpr const char* kSeparators = "/";
#endif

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
    if (name.empty() || detail::entryKind(name) != detail::EntryKind::none)
        return name;

    const std::size_t cut = name.find_last_of(kSeparators);
    const std::string wanted = cut == std::string::npos ? name : name.substr(cut + 1);
    const std::string folder = cut == std::string::npos ? "." : cut == 0 ? name.substr(0, 1) : name.substr(0, cut);
    if (wanted.empty())
        return name;
    std::optional<std::string> found;
    for (const std::string& candidate : detail::fileNamesIn(folder)) {
        if (equalIgnoringCase(candidate, wanted) && (!found || candidate < *found))
            found = candidate;
    }
    if (!found)
        return name;
    return name.substr(0, name.size() - wanted.size()) + *found;
}

}  // namespace platform
