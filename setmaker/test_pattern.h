// The set maker's test picture, the same bytes on every system: a PNG written byte by
// byte, and a fingerprint of the set made from it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace customset::test {

// The colour of block k (1..16) of the pattern's centred square; none is near red.
inline std::array<std::uint8_t, 3> blockRgb(int k)
{
    return {static_cast<std::uint8_t>(20 + 60 * ((k - 1) % 4)), static_cast<std::uint8_t>(20 + 60 * ((k - 1) / 4)), 128};
}

// The pattern's pixel: a 4 × 4 grid of blockRgb in the centred square, red margins, and
// a fine ramp over everything so that rounding in the scaling shows.
inline std::array<std::uint8_t, 3> patternRgb(int width, int height, int x, int y)
{
    const int side = width < height ? width : height;
    const int left = (width - side) / 2, top = (height - side) / 2, block = side / 4;
    const int sx = x - left, sy = y - top;
    std::array<std::uint8_t, 3> rgb = {255, 0, 0};
    if (sx >= 0 && sx < side && sy >= 0 && sy < side) {
        const int column = sx / block < 3 ? sx / block : 3, row = sy / block < 3 ? sy / block : 3;
        rgb = blockRgb(1 + 4 * row + column);
    }
    rgb[2] = static_cast<std::uint8_t>(rgb[2] + (x * 3 + y * 5) % 16);
    return rgb;
}

inline std::uint32_t crc32Of(const std::string& bytes, std::size_t from)
{
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = from; i < bytes.size(); ++i) {
        crc ^= static_cast<unsigned char>(bytes[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? (crc >> 1) ^ 0xedb88320u : crc >> 1;
    }
    return ~crc;
}

inline void putBig32(std::string& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((v >> shift) & 0xff);
}

// The pattern as an 8-bit RGB PNG, its data in stored (uncompressed) deflate blocks.
inline std::string patternPng(int width, int height)
{
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw += '\0';  // no filter
        for (int x = 0; x < width; ++x)
            for (std::uint8_t c : patternRgb(width, height, x, y))
                raw += static_cast<char>(c);
    }
    std::string zlib("\x78\x01", 2);
    for (std::size_t at = 0; at < raw.size(); at += 65535) {
        const std::size_t size = raw.size() - at < 65535 ? raw.size() - at : 65535;
        zlib += static_cast<char>(at + size == raw.size() ? 1 : 0);
        zlib += static_cast<char>(size & 0xff);
        zlib += static_cast<char>(size >> 8);
        zlib += static_cast<char>(~size & 0xff);
        zlib += static_cast<char>((~size >> 8) & 0xff);
        zlib.append(raw, at, size);
    }
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    putBig32(zlib, b << 16 | a);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    auto chunk = [&png](const char* type, const std::string& data) {
        putBig32(png, static_cast<std::uint32_t>(data.size()));
        const std::size_t start = png.size();
        png += type;
        png += data;
        putBig32(png, crc32Of(png, start));
    };
    std::string header;
    putBig32(header, static_cast<std::uint32_t>(width));
    putBig32(header, static_cast<std::uint32_t>(height));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, not interlaced
    chunk("IHDR", header);
    chunk("IDAT", zlib);
    chunk("IEND", {});
    return png;
}

// FNV-1a over the set's sixteen files in their order.
inline std::uint64_t fingerprint(const std::array<std::string, 16>& files)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const std::string& file : files)
        for (unsigned char c : file)
            hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// The pattern at 733 × 1000 (scaled down, the square not on any block) and the set made
// of it, on every system.
constexpr int kPatternWidth = 733;
constexpr int kPatternHeight = 1000;
constexpr std::uint64_t kPatternSet = 0x98e0d6301c42b8b4;
// And at 120 × 90, enlarged.
constexpr int kSmallPatternWidth = 120;
constexpr int kSmallPatternHeight = 90;
constexpr std::uint64_t kSmallPatternSet = 0xe8659257babaa7fa;

}  // namespace customset::test
