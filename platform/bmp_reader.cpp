// Decodes BMP files of every common flavour into pictures, with the picture loader's errors.
//
// The decoder is our own, the same on every system: toolkits' readers report every failure
// the same way, so cut-short and foreign files could not be told apart, some misdraw
// flavours drawing programs write, and a decoder built with the program can be fuzzed.
//
// Which error a broken file gets:
//  - EReadError "Stream read error": the bytes so far are those of a bitmap, but the file
//    ends before what its header promises: inside the file or info header, the bit masks,
//    the colour table or the pixel data (including an RLE stream that stops before its last
//    row, or that is shorter than the header's image size says), or the pixel data offset
//    lies past the end.
//  - EInvalidGraphic "Bitmap image is not valid": anything not "BM", a header size that no
//    header has, a bit depth, compression or plane count we do not know, sizes that are
//    zero, negative or beyond kMaxSide / kMaxPixels, masks wider than a pixel, a colour
//    count beyond 256, and RLE that draws outside the picture.
#include "platform/bmp_reader.h"

#include "platform/exception.h"
#include "platform/file_lookup.h"
#include "platform/file_system.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <utility>
#include <vector>

namespace platform {
namespace {

constexpr std::int64_t kMaxSide = 16384;
// 128 MB as 32-bit pixels, the budget common image readers allocate.
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 25;
constexpr std::uint32_t kMaxHeaderSize = 4096;
constexpr std::uint32_t kV5HeaderSize = 124;
// A file larger than any picture within the pixel budget is not read into memory.
constexpr std::int64_t kMaxFileSize = kMaxPixels * 4 + 65536;

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kBlack = 0xff000000;

enum Compression : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kAlphaBitFields = 6,
};

[[noreturn]] void notABitmap()
{
    throw EInvalidGraphic("Bitmap image is not valid");
}

[[noreturn]] void cutShort()
{
    throw EReadError("Stream read error");
}

constexpr std::uint32_t rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a = 255)
{
    return a << 24 | r << 16 | g << 8 | b;
}

// Little-endian reads; every read is checked by the caller through has().
class Bytes {
public:
    explicit Bytes(std::span<const std::byte> bytes) : m_bytes(bytes) {}

    std::size_t size() const { return m_bytes.size(); }
    bool has(std::size_t offset, std::uint64_t count) const
    {
        return offset <= m_bytes.size() && count <= m_bytes.size() - offset;
    }
    std::uint32_t u8(std::size_t at) const { return std::to_integer<std::uint32_t>(m_bytes[at]); }
    std::uint32_t u16(std::size_t at) const { return u8(at) | u8(at + 1) << 8; }
    std::uint32_t u32(std::size_t at) const { return u16(at) | u16(at + 2) << 16; }
    const std::byte* at(std::size_t offset) const { return m_bytes.data() + offset; }

private:
    std::span<const std::byte> m_bytes;
};

// One colour channel of a bit-field pixel, scaled to 0..255.
class Channel {
public:
    explicit Channel(std::uint32_t mask)
        : m_mask(mask), m_shift(mask ? std::countr_zero(mask) : 0), m_max(mask >> m_shift) {}

    bool present() const { return m_mask != 0; }
    std::uint32_t of(std::uint32_t pixel) const
    {
        if (!m_max)
            return 0;
        const std::uint64_t value = (pixel & m_mask) >> m_shift;
        return static_cast<std::uint32_t>((value * 255 + m_max / 2) / m_max);
    }

private:
    std::uint32_t m_mask;
    int m_shift;
    std::uint32_t m_max;
};

struct Header {
    std::int64_t width = 0;
    std::int64_t height = 0;  // always positive; topDown holds the sign
    bool topDown = false;
    std::uint32_t bitCount = 0;
    std::uint32_t compression = kRgb;
    std::array<std::uint32_t, 4> masks{};  // red, green, blue, alpha
    std::vector<std::uint32_t> palette;
    std::size_t dataOffset = 0;
    std::uint32_t imageSize = 0;  // of the pixel data; 0 when the writer left it out
};

bool isOneOf(std::uint32_t value, std::initializer_list<std::uint32_t> allowed)
{
    for (std::uint32_t a : allowed) {
        if (value == a)
            return true;
    }
    return false;
}

Header readHeader(const Bytes& in)
{
    if (!in.has(0, 18))
        cutShort();
    const std::uint32_t headerSize = in.u32(14);
    // 12 is the OS/2 1.x core header; 16 to 39 bytes and 64 the OS/2 2.x header, whose
    // unused tail may be left out; the rest are Windows headers, 40 bytes and longer.
    const bool core = headerSize == 12;
    const bool os2 = (headerSize >= 16 && headerSize < 40) || headerSize == 64;
    if (!core && headerSize < 16)
        notABitmap();
    if (headerSize > kMaxHeaderSize)
        notABitmap();
    // Up to the V5 header's 124 bytes every field from byte 16 on is 4 bytes long (the OS/2
    // 2.x header's 2-byte ones from 40 on are never read, and those lengths count as Windows
    // ones), so any other length ends inside a field: no header has it. Longer headers are
    // later versions, read as far as V5.
    if (!core && headerSize < kV5HeaderSize && headerSize % 4 != 0)
        notABitmap();
    if (!in.has(kFileHeaderSize, headerSize))
        cutShort();

    // A field the header is too short to hold reads as zero.
    const auto field = [&](std::size_t at) -> std::uint32_t {
        return at + 4 <= headerSize ? in.u32(kFileHeaderSize + at) : 0;
    };

    Header h;
    std::uint32_t planes = 0;
    std::int64_t height = 0;
    std::uint32_t colorsUsed = 0;
    if (core) {
        h.width = in.u16(18);
        height = in.u16(20);
        planes = in.u16(22);
        h.bitCount = in.u16(24);
    } else {
        h.width = static_cast<std::int32_t>(field(4));
        height = static_cast<std::int32_t>(field(8));
        planes = in.u16(26);
        h.bitCount = in.u16(28);
        h.compression = field(16);
        h.imageSize = field(20);
        colorsUsed = field(32);
    }
    h.topDown = height < 0;
    h.height = height < 0 ? -height : height;

    if (planes != 1 || h.width <= 0 || h.height <= 0 || h.width > kMaxSide || h.height > kMaxSide
        || h.width * h.height > kMaxPixels)
        notABitmap();
    if (!isOneOf(h.bitCount, core ? std::initializer_list<std::uint32_t>{1, 4, 8, 24}
                                  : std::initializer_list<std::uint32_t>{1, 4, 8, 16, 24, 32}))
        notABitmap();
    // OS/2 2.x uses 3 and 4 for Huffman and RLE24, which no drawing program writes.
    const bool compressionFits = (h.compression == kRgb)
        || (h.compression == kRle8 && h.bitCount == 8)
        || (h.compression == kRle4 && h.bitCount == 4)
        || (!os2 && isOneOf(h.compression, {kBitFields, kAlphaBitFields})
            && isOneOf(h.bitCount, {16, 32}));
    if (!compressionFits)
        notABitmap();

    // The bit masks sit in the header from 52 bytes on, else right after it.
    std::size_t tableStart = kFileHeaderSize + headerSize;
    if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
        const int maskCount = h.compression == kAlphaBitFields ? 4 : 3;
        if (headerSize >= 52) {
            for (int i = 0; i < 4; ++i)
                h.masks[i] = field(40 + 4 * i);
            if (h.compression == kBitFields && headerSize < 56)
                h.masks[3] = 0;
        } else {
            if (!in.has(tableStart, 4 * maskCount))
                cutShort();
            for (int i = 0; i < maskCount; ++i)
                h.masks[i] = in.u32(tableStart + 4 * i);
            tableStart += 4 * maskCount;
        }
        const std::uint64_t pixelMask = (std::uint64_t{1} << h.bitCount) - 1;
        for (std::uint32_t m : h.masks) {
            if (m & ~pixelMask)
                notABitmap();
        }
    } else if (h.bitCount == 16) {
        h.masks = {0x7c00, 0x03e0, 0x001f, 0};
    } else if (h.bitCount == 32) {
        h.masks = {0x00ff0000, 0x0000ff00, 0x000000ff, 0};
    }

    // The pixels start where the file header says, unless that points into the headers.
    const std::uint32_t offBits = in.u32(10);
    const std::size_t entrySize = core ? 3 : 4;
    std::uint64_t entries = 0;
    if (h.bitCount <= 8) {
        if (colorsUsed > 256)
            notABitmap();
        const std::uint32_t full = 1u << h.bitCount;
        entries = colorsUsed == 0 || colorsUsed > full ? full : colorsUsed;
    }
    if (offBits >= tableStart) {
        h.dataOffset = offBits;
        // A colour table that runs into the pixels is as short as the room before them.
        entries = std::min<std::uint64_t>(entries, (offBits - tableStart) / entrySize);
    } else {
        h.dataOffset = tableStart + entries * entrySize;
    }
    if (!in.has(tableStart, entries * entrySize))
        cutShort();
    h.palette.reserve(entries);
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t at = tableStart + i * entrySize;
        h.palette.push_back(rgb(in.u8(at + 2), in.u8(at + 1), in.u8(at)));
    }
    if (h.dataOffset > in.size())
        cutShort();
    return h;
}

std::uint32_t colourAt(const std::vector<std::uint32_t>& palette, std::uint32_t index)
{
    return index < palette.size() ? palette[index] : kBlack;  // beyond a short table
}

Picture blankPicture(const Header& h, std::uint32_t fill)
{
    try {
        return Picture(static_cast<int>(h.width), static_cast<int>(h.height), fill);
    } catch (const std::bad_alloc&) {
        notABitmap();  // no memory for a picture within the budget
    }
}

std::uint32_t* rowOf(Picture& picture, const Header& h, std::int64_t fileRow)
{
    const std::int64_t y = h.topDown ? fileRow : h.height - 1 - fileRow;
    return picture.row(static_cast<int>(y));
}

Picture decodeUncompressed(const Bytes& in, const Header& h)
{
    const std::int64_t rowBits = h.width * h.bitCount;
    const std::int64_t stride = (rowBits + 31) / 32 * 4;
    // The last row's padding is often left out.
    if (!in.has(h.dataOffset, stride * (h.height - 1) + (rowBits + 7) / 8))
        cutShort();

    const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]), alpha(h.masks[3]);
    Picture image = blankPicture(h, kBlack);
    bool anyAlpha = false;
    for (std::int64_t r = 0; r < h.height; ++r) {
        const std::size_t row = h.dataOffset + static_cast<std::size_t>(r * stride);
        std::uint32_t* out = rowOf(image, h, r);
        // The usual depths a row at a time; the rest a pixel at a time below.
        if (h.bitCount == 24) {
            // Blue, green, red in a little-endian word, whose top byte is the next pixel's;
            // the row's last pixel may end the file, so it is read a byte at a time.
            const std::byte* p = in.at(row);
            const std::int64_t last = h.width - 1;
            for (std::int64_t x = 0; x < last; ++x, p += 3) {
                std::uint32_t word;
                std::memcpy(&word, p, sizeof word);
                if constexpr (std::endian::native == std::endian::big)
                    word = __builtin_bswap32(word);
                out[x] = kBlack | (word & 0xffffff);
            }
            out[last] = rgb(std::to_integer<std::uint32_t>(p[2]), std::to_integer<std::uint32_t>(p[1]),
                            std::to_integer<std::uint32_t>(p[0]));
            continue;
        }
        if (h.bitCount == 8) {
            const std::byte* p = in.at(row);
            for (std::int64_t x = 0; x < h.width; ++x)
                out[x] = colourAt(h.palette, std::to_integer<std::uint32_t>(p[x]));
            continue;
        }
        for (std::int64_t x = 0; x < h.width; ++x) {
            const std::size_t bit = static_cast<std::size_t>(x * h.bitCount);
            const std::size_t at = row + bit / 8;
            switch (h.bitCount) {
            case 1:
            case 4: {
                const std::uint32_t shift = 8 - h.bitCount - bit % 8;
                const std::uint32_t index = (in.u8(at) >> shift) & ((1u << h.bitCount) - 1);
                out[x] = colourAt(h.palette, index);
                break;
            }
            default: {
                const std::uint32_t pixel = h.bitCount == 16 ? in.u16(at) : in.u32(at);
                const std::uint32_t a = alpha.present() ? alpha.of(pixel) : 255;
                anyAlpha = anyAlpha || a != 0;
                out[x] = rgb(red.of(pixel), green.of(pixel), blue.of(pixel), a);
            }
            }
        }
    }
    // Many writers leave the alpha bits at zero in a picture that is meant to be opaque.
    if (alpha.present() && !anyAlpha) {
        for (std::uint32_t& pixel : image.pixels)
            pixel |= kBlack;
    }
    return image;
}

// Pixels the stream skips keep the first colour of the table, as in a zeroed index buffer.
Picture decodeRle(const Bytes& in, const Header& h)
{
    // The stream may end before the bytes the header counts once every row is drawn,
    // but the file must hold them all.
    if (!in.has(h.dataOffset, h.imageSize))
        cutShort();
    const bool four = h.compression == kRle4;
    Picture image = blankPicture(h, colourAt(h.palette, 0));

    std::size_t at = h.dataOffset;
    std::int64_t x = 0;
    std::int64_t row = 0;
    // A run that overshoots the right edge is clipped, as odd widths in RLE4 often make it.
    const auto put = [&](std::uint32_t index) {
        if (x < h.width)
            rowOf(image, h, row)[x] = colourAt(h.palette, index);
        ++x;
    };
    for (;;) {
        if (!in.has(at, 2)) {
            // The end-of-picture mark may be missing once every row is drawn.
            if (row >= h.height || (row == h.height - 1 && x >= h.width))
                break;
            cutShort();
        }
        const std::uint32_t count = in.u8(at);
        const std::uint32_t value = in.u8(at + 1);
        at += 2;
        if (count > 0) {
            if (row >= h.height)
                notABitmap();
            for (std::uint32_t i = 0; i < count; ++i)
                put(four ? (i % 2 ? value & 0x0f : value >> 4) : value);
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++row;
        } else if (value == 1) {  // end of picture
            break;
        } else if (value == 2) {  // skip right and on by rows
            if (!in.has(at, 2))
                cutShort();
            x += in.u8(at);
            row += in.u8(at + 1);
            at += 2;
            if (x > h.width || row > h.height)
                notABitmap();
        } else {  // a literal run of `value` pixels, padded to whole words
            const std::uint32_t bytes = four ? (value + 1) / 2 : value;
            if (!in.has(at, bytes + bytes % 2))
                cutShort();
            if (row >= h.height)
                notABitmap();
            for (std::uint32_t i = 0; i < value; ++i) {
                const std::uint32_t byte = in.u8(at + (four ? i / 2 : i));
                put(four ? (i % 2 ? byte & 0x0f : byte >> 4) : byte);
            }
            at += bytes + bytes % 2;
        }
    }
    return image;
}

}  // namespace

Picture readBmp(std::span<const std::byte> bytes)
{
    if (bytes.empty())
        return Picture();
    const Bytes in(bytes);
    // What is there must begin like a bitmap before a short file counts as cut short.
    if (in.u8(0) != 'B' || (in.size() > 1 && in.u8(1) != 'M'))
        notABitmap();
    const Header h = readHeader(in);
    return h.compression == kRle8 || h.compression == kRle4 ? decodeRle(in, h)
                                                            : decodeUncompressed(in, h);
}

Picture readBmpFile(const std::string& fileName)
{
    const auto cannotOpen = [&] { return EFOpenError("Cannot open file " + fileName); };
    // A name saved in another letter case is found too; the error keeps the name asked for.
    using detail::FileBytes;
    FileBytes file = detail::readWholeFile(findFile(fileName), kMaxFileSize);
    switch (file.status) {
    case FileBytes::Status::ok: break;
    case FileBytes::Status::cannotOpen: throw cannotOpen();
    case FileBytes::Status::tooLarge: notABitmap();
    case FileBytes::Status::readError: cutShort();
    }
    const std::vector<std::byte> data = std::move(file.bytes);
    return readBmp(data);
}

}  // namespace platform
