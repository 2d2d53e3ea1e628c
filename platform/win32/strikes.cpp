// The classic face's strikes enlarged pixel for pixel, for DPIs that are whole multiples
// of 96. Asked for a raster font twice its strike's height, the system takes the largest
// strike that fits instead, and Wine draws no strike enlarged; so the font file the game
// ships is read again, each of its strikes enlarged into a font of a face of its own, and
// the copy loaded for this process from memory.
//
// A font file is a 16-bit executable: its resource table lists a font directory and one
// font resource per strike. A font resource (version 3) is a header, a table of each
// character's width and the offset of its bitmap, the bitmaps, and the face's name; a
// bitmap is stored in columns 8 pixels wide, each column one byte per row.
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/backend.h"

namespace platform::detail {

namespace {

using Bytes = std::vector<unsigned char>;

constexpr std::size_t kFontType = 0x8008;
constexpr std::size_t kDirectoryType = 0x8007;
constexpr std::size_t kHeaderSize = 148;      // version 3
constexpr std::size_t kDirectoryHeader = 113;  // the header's fields a directory entry repeats
constexpr std::size_t kEntrySize = 6;          // a character's width and offset

std::size_t word(const Bytes& b, std::size_t at)
{
    return at + 2 <= b.size() ? static_cast<std::size_t>(b[at] | (b[at + 1] << 8)) : 0;
}
std::size_t dword(const Bytes& b, std::size_t at)
{
    return word(b, at) | (word(b, at + 2) << 16);
}
void putWord(Bytes& b, std::size_t at, std::size_t value)
{
    b[at] = static_cast<unsigned char>(value & 0xff);
    b[at + 1] = static_cast<unsigned char>((value >> 8) & 0xff);
}
void putDword(Bytes& b, std::size_t at, std::size_t value)
{
    putWord(b, at, value & 0xffff);
    putWord(b, at + 2, (value >> 16) & 0xffff);
}

Bytes readFile(const std::wstring& path)
{
    Bytes file;
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return file;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(handle, &size) && size.QuadPart > 0 && size.QuadPart < (1 << 20)) {
        file.resize(static_cast<std::size_t>(size.QuadPart));
        DWORD read = 0;
        if (!ReadFile(handle, file.data(), static_cast<DWORD>(file.size()), &read, nullptr) || read != file.size())
            file.clear();
    }
    CloseHandle(handle);
    return file;
}

std::string faceName(int cell)
{
    return "Sdv Serif " + std::to_string(cell);
}

// One font resource enlarged; empty where it is not one this code reads.
Bytes enlargedFont(const Bytes& file, std::size_t at, std::size_t length, int factor, int& cell)
{
    if (at + kHeaderSize > file.size() || length < kHeaderSize || at + length > file.size() || word(file, at) != 0x300)
        return {};
    const Bytes font(file.begin() + static_cast<std::ptrdiff_t>(at),
                     file.begin() + static_cast<std::ptrdiff_t>(at + length));
    const std::size_t height = word(font, 88);
    const std::size_t first = font[95];
    const std::size_t last = font[96];
    const std::size_t count = last - first + 2;  // and the one after the last
    if (height == 0 || last < first || kHeaderSize + count * kEntrySize > font.size())
        return {};
    const auto k = static_cast<std::size_t>(factor);

    Bytes out(font.begin(), font.begin() + kHeaderSize);
    out.resize(kHeaderSize + count * kEntrySize, 0);
    while (out.size() % 2 != 0)
        out.push_back(0);
    std::size_t widthBytes = 0;
    for (std::size_t c = 0; c < count; ++c) {
        const std::size_t entry = kHeaderSize + c * kEntrySize;
        const std::size_t width = word(font, entry);
        const std::size_t bits = dword(font, entry + 2);
        const std::size_t columns = (width + 7) / 8;
        if (bits + columns * height > font.size())
            return {};
        const std::size_t newWidth = width * k;
        const std::size_t newColumns = (newWidth + 7) / 8;
        const std::size_t newHeight = height * k;
        putWord(out, entry, newWidth);
        putDword(out, entry + 2, out.size());
        widthBytes += newColumns;
        const std::size_t start = out.size();
        out.resize(start + newColumns * newHeight, 0);
        for (std::size_t y = 0; y < newHeight; ++y)
            for (std::size_t x = 0; x < newWidth; ++x) {
                const std::size_t fromX = x / k;
                const unsigned char from = font[bits + (fromX / 8) * height + y / k];
                if (from & (0x80 >> (fromX % 8)))
                    out[start + (x / 8) * newHeight + y] |= static_cast<unsigned char>(0x80 >> (x % 8));
            }
    }
    cell = static_cast<int>(height);
    const std::string face = faceName(static_cast<int>(height * k));
    const std::size_t faceAt = out.size();
    out.insert(out.end(), face.begin(), face.end());
    out.push_back(0);

    putDword(out, 2, out.size());                   // dfSize
    putWord(out, 68, word(font, 68) * k);          // dfPoints
    for (std::size_t field : {74, 76, 78, 88, 91, 93})  // ascent, leadings, height, average and widest
        putWord(out, field, word(font, field) * k);
    putWord(out, 86, word(font, 86) * k);          // dfPixWidth (0 when proportional)
    putWord(out, 99, widthBytes + widthBytes % 2);  // dfWidthBytes
    putDword(out, 101, 0);                          // no device name
    putDword(out, 105, faceAt);
    putDword(out, 109, 0);
    putDword(out, 113, kHeaderSize + count * kEntrySize + (kHeaderSize + count * kEntrySize) % 2);
    for (std::size_t field : {122, 124, 126})  // A, B and C spaces
        putWord(out, field, word(font, field) * k);
    return out;
}

// The whole file again, its font resources replaced by enlarged ones appended at its
// end, and its directory by one that lists them. Empty when the file is not as expected.
Bytes enlargedFile(const Bytes& file, int factor, std::vector<int>& cells)
{
    if (file.size() < 0x40 || file[0] != 'M' || file[1] != 'Z')
        return {};
    const std::size_t header = dword(file, 0x3c);
    if (header + 0x40 > file.size() || file[header] != 'N' || file[header + 1] != 'E')
        return {};
    const std::size_t table = header + word(file, header + 0x24);
    const std::size_t shift = word(file, table);
    if (shift == 0 || shift > 12)
        return {};
    Bytes out = file;
    auto append = [&](const Bytes& resource, std::size_t entry) {
        const std::size_t unit = std::size_t{1} << shift;
        out.resize((out.size() + unit - 1) / unit * unit, 0);
        const std::size_t at = out.size();
        out.insert(out.end(), resource.begin(), resource.end());
        out.resize((out.size() + unit - 1) / unit * unit, 0);
        putWord(out, entry, at >> shift);
        putWord(out, entry + 2, (out.size() - at) >> shift);
    };

    Bytes directory{0, 0};
    std::size_t listed = 0;
    std::size_t directoryEntry = 0;
    for (std::size_t type = table + 2; type + 8 <= file.size() && word(file, type) != 0;) {
        const std::size_t count = word(file, type + 2);
        if (type + 8 + 12 * count > file.size())
            return {};
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t entry = type + 8 + 12 * i;
            if (word(file, type) == kDirectoryType)
                directoryEntry = entry;
            if (word(file, type) != kFontType)
                continue;
            int cell = 0;
            const Bytes font =
                enlargedFont(file, word(file, entry) << shift, word(file, entry + 2) << shift, factor, cell);
            if (font.empty())
                return {};
            append(font, entry);
            cells.push_back(cell);
            // Its directory entry: its ordinal, its header's first fields, no device, its face.
            const std::size_t ordinal = word(file, entry + 6) & 0x7fff;
            directory.push_back(static_cast<unsigned char>(ordinal & 0xff));
            directory.push_back(static_cast<unsigned char>(ordinal >> 8));
            directory.insert(directory.end(), font.begin(), font.begin() + kDirectoryHeader);
            directory.push_back(0);
            const std::size_t faceAt = dword(font, 105);
            directory.insert(directory.end(), font.begin() + static_cast<std::ptrdiff_t>(faceAt), font.end());
            ++listed;
        }
        type += 8 + 12 * count;
    }
    if (listed == 0 || directoryEntry == 0)
        return {};
    putWord(directory, 0, listed);
    append(directory, directoryEntry);
    return out;
}

}  // namespace

std::wstring enlargedStrikeFace(int cell, int factor)
{
    if (factor < 2 || factor > 8)
        return {};
    static std::map<int, std::vector<int>> loaded;  // by factor: the cells of the strikes enlarged
    auto known = loaded.find(factor);
    if (known == loaded.end()) {
        static const Bytes file = readFile(widen(programFolder()) + kClassicFaceFile);
        std::vector<int> cells;
        Bytes enlarged = enlargedFile(file, factor, cells);
        DWORD fonts = 0;
        if (enlarged.empty() ||
            AddFontMemResourceEx(enlarged.data(), static_cast<DWORD>(enlarged.size()), nullptr, &fonts) == nullptr)
            cells.clear();
        known = loaded.emplace(factor, std::move(cells)).first;
    }
    for (int found : known->second)
        if (found == cell)
            return widen(faceName(cell * factor));
    return {};
}

}  // namespace platform::detail
