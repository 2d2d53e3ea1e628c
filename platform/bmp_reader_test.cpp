// The BMP reader: every flavour's pixels, each error class, and headers that lie.
#include "platform/bmp_reader.h"

#include "platform/exception.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

// Fixtures name only the fields they change.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

namespace fs = std::filesystem;
using platform::Picture;
using platform::readBmp;
using Bytes = std::vector<std::uint8_t>;

// Packs the way Picture::pixels is compared below: alpha in the top byte, then red, green and
// blue. Nothing is masked, so a component above 255 would spill into its neighbour.
constexpr std::uint32_t argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return a << 24 | r << 16 | g << 8 | b;
}

constexpr std::uint32_t rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return argb(0xff, r, g, b);
}

// BMP fields are little-endian, so the low byte goes first. Bits above 16 are dropped, which lets
// callers pass a widened negative value.
void put16(Bytes& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// The low half goes first, so 0x00ff0000 is stored as 00 00 ff 00.
void put32(Bytes& out, std::uint32_t v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// Writes a BMP byte by byte: file header, a header of any size, masks, colour table, pixels.
struct Bmp {
    // Selects the layout that bytes() writes. The fixtures use designated initializers, which must
    // follow declaration order, so moving a member here breaks them.
    std::uint32_t headerSize = 40;
    std::int32_t width = 3;
    std::int32_t height = 2;  // negative: top-down
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 24;
    // 0 is plain rows, 1 RLE8, 2 RLE4, 3 bit fields and 6 bit fields with alpha. Not written for
    // the 12-byte header, which has no such field.
    std::uint32_t compression = 0;
    // Left at 0, the header does not tell how long a palette is. Several fixtures do this with six
    // entries, so the reader has to stop the table where the pixels begin.
    std::uint32_t colorsUsed = 0;
    // Order is red, green, blue, alpha. In a header of 52 bytes or more, absent masks are written
    // as 0.
    std::vector<std::uint32_t> masks;  // in the header from 52 bytes on, else after it
    std::vector<std::uint32_t> palette;  // 3-byte entries after the 12-byte header
    // Written exactly as given, so a fixture supplies its own row padding: a row of three 24-bit
    // pixels is 9 bytes and needs 3 more. For RLE this is the command stream.
    Bytes pixels;
    // Optional rather than zero by default, because 0 is itself a case: the reader must then take
    // the pixels from right after the colour table.
    std::optional<std::uint32_t> offBits;    // default: right after the colour table
    // An explicit 0 means the size was left out. That differs from the default, which lets the
    // reader notice an RLE stream shorter than promised.
    std::optional<std::uint32_t> imageSize;  // default: the size of the pixels

    // The header and tables are built first because the pixel offset in the file header depends on
    // their length. Inconsistent fields are written without complaint, since the error tests rely
    // on them.
    Bytes bytes() const
    {
        Bytes header;
        put32(header, headerSize);
        // The 12-byte header has 16-bit dimensions and ends after the bit count: 4 + 2 + 2 + 2 +
        // 2.
        if (headerSize == 12) {
            put16(header, static_cast<std::uint32_t>(width));
            put16(header, static_cast<std::uint32_t>(height));
            put16(header, planes);
            put16(header, bitCount);
        } else {
            put32(header, static_cast<std::uint32_t>(width));
            put32(header, static_cast<std::uint32_t>(height));
            put16(header, planes);
            put16(header, bitCount);
            put32(header, compression);
            put32(header, imageSize.value_or(static_cast<std::uint32_t>(pixels.size())));
            put32(header, 2835);
            put32(header, 2835);
            put32(header, colorsUsed);
            put32(header, 0);
            // The fields so far fill 40 bytes, so the masks land at 40, 44, 48 and 52. With a
            // 52-byte header the resize below cuts the fourth one, alpha, off again.
            for (std::size_t i = 0; headerSize >= 52 && i < 4; ++i)
                put32(header, i < masks.size() ? masks[i] : 0);
        }
        // Makes the header as long as it claims: 16 keeps only the fields up to the bit count,
        // while 108 or 124 is filled up with zeros.
        if (headerSize <= 4096)  // a larger one is a lie the reader must catch unread
            header.resize(headerSize, 0);

        Bytes tables;
        // Short headers have no room for masks, so they follow the header and come before any
        // palette.
        if (headerSize < 52) {
            for (std::uint32_t m : masks)
                put32(tables, m);
        }
        // Entries are stored blue, green, red, which is the low-to-high byte order of the colour
        // constants. Their alpha is dropped; the longer headers get a zero fourth byte instead.
        for (std::uint32_t c : palette) {
            tables.push_back(static_cast<std::uint8_t>(c));
            tables.push_back(static_cast<std::uint8_t>(c >> 8));
            tables.push_back(static_cast<std::uint8_t>(c >> 16));
            if (headerSize != 12)
                tables.push_back(0);
        }

        // 14 is the file header. An info header with six colours gives 14 + 40 + 24 = 78. The
        // claimed header size is used, even when fewer bytes were really written.
        const std::uint32_t dataAt = 14 + headerSize + static_cast<std::uint32_t>(tables.size());
        Bytes out = {'B', 'M'};
        put32(out, dataAt + static_cast<std::uint32_t>(pixels.size()));
        put32(out, 0);
        put32(out, offBits.value_or(dataAt));
        out.insert(out.end(), header.begin(), header.end());
        out.insert(out.end(), tables.begin(), tables.end());
        out.insert(out.end(), pixels.begin(), pixels.end());
        return out;
    }
};

Picture decode(const Bytes& bytes)
{
    return readBmp(std::as_bytes(std::span(bytes)));
}

// Opaque pixels carry 0xff alpha.
constexpr std::uint32_t R = 0xffff0000, G = 0xff00ff00, B = 0xff0000ff, W = 0xffffffff,
                        K = 0xff000000, Y = 0xffffff00;
// Black sits at index 0, so pixels that RLE skips come out as K. An index beyond the palette is
// expected to be black as well.
const std::vector<std::uint32_t> kSix = {K, R, G, B, W, Y};  // indices 0..5

// One picture that must load. The size is stated apart from the Bmp because the stored height may
// be negative while the loaded one is positive.
struct Flavour {
    const char* name;
    Bmp bmp;
    int width, height;
    // Narrow channels are expected widened to the full 8 bits. The 5-6-5 pixel 0x8410 holds 16, 32
    // and 16, which become 132, 130 and 132, so 31 and 63 both map to 255.
    std::vector<std::uint32_t> expected;  // top row first
};

// Pixel rows as stored: from the bottom unless the height is negative, each padded to 4 bytes.
const Flavour kFlavours[] = {
    {"core header, 24 bits, last row's padding left out",
     {.headerSize = 12, .pixels = {0xff, 0xff, 0xff, 0, 0, 0, 0, 0xff, 0xff, 0, 0, 0,  //
                                   0, 0, 0xff, 0, 0xff, 0, 0xff, 0, 0}},
     3, 2, {R, G, B, W, K, Y}},
    {"info header, 24 bits, top-down",
     {.height = -2, .pixels = {0, 0, 0xff, 0, 0xff, 0, 0xff, 0, 0, 0, 0, 0,  //
                               0xff, 0xff, 0xff, 0, 0, 0, 0, 0xff, 0xff, 0, 0, 0}},
     3, 2, {R, G, B, W, K, Y}},
    {"1 bit", {.bitCount = 1, .palette = {K, W}, .pixels = {0x40, 0, 0, 0, 0xa0, 0, 0, 0}},
     3, 2, {W, K, W, K, W, K}},
    {"4 bits, short palette, index beyond it is black",
     {.bitCount = 4, .colorsUsed = 3, .palette = {K, R, G}, .pixels = {0x01, 0x20, 0, 0, 0x12, 0x70, 0, 0}},
     3, 2, {R, G, K, K, R, G}},
    {"8 bits, short palette",
     {.bitCount = 8, .colorsUsed = 6, .palette = kSix, .pixels = {4, 0, 200, 0, 1, 2, 3, 0}},
     3, 2, {R, G, B, W, K, K}},
    {"8 bits, pixel offset left at zero",
     {.bitCount = 8, .colorsUsed = 6, .palette = kSix, .pixels = {4, 0, 5, 0, 1, 2, 3, 0}, .offBits = 0},
     3, 2, {R, G, B, W, K, Y}},
    {"core header, 8 bits, palette as short as the room before the pixels",
     {.headerSize = 12, .bitCount = 8, .palette = kSix, .pixels = {4, 5, 9, 0, 1, 2, 3, 0}},
     3, 2, {R, G, B, W, Y, K}},
    {"OS/2 2.x header cut to 16 bytes, 24 bits",
     {.headerSize = 16, .width = 1, .height = 1, .pixels = {0xff, 0, 0, 0}},
     1, 1, {B}},
    {"OS/2 2.x header, 8 bits",
     {.headerSize = 64, .bitCount = 8, .palette = kSix, .pixels = {4, 0, 5, 0, 1, 2, 3, 0}},
     3, 2, {R, G, B, W, K, Y}},
    {"16 bits 5-5-5",
     {.bitCount = 16, .pixels = {0xff, 0x7f, 0, 0, 0xe0, 0x7f, 0, 0, 0x00, 0x7c, 0xe0, 0x03, 0x1f, 0, 0, 0}},
     3, 2, {R, G, B, W, K, Y}},
    {"16 bits, bit fields 5-6-5 after the header",
     {.bitCount = 16, .compression = 3, .masks = {0xf800, 0x07e0, 0x001f},
      .pixels = {0xff, 0xff, 0x10, 0x84, 0xe0, 0xff, 0, 0, 0x00, 0xf8, 0xe0, 0x07, 0x1f, 0, 0, 0}},
     3, 2, {R, G, B, W, rgb(132, 130, 132), Y}},
    {"V2 header, bit fields 5-6-5 in the header",
     {.headerSize = 52, .bitCount = 16, .compression = 3, .masks = {0xf800, 0x07e0, 0x001f},
      .pixels = {0xff, 0xff, 0x10, 0x84, 0xe0, 0xff, 0, 0, 0x00, 0xf8, 0xe0, 0x07, 0x1f, 0, 0, 0}},
     3, 2, {R, G, B, W, rgb(132, 130, 132), Y}},
    {"40-byte header, 16 bits, alpha bit fields 4-4-4-4",
     {.width = 2, .height = 1, .bitCount = 16, .compression = 6,
      .masks = {0x0f00, 0x00f0, 0x000f, 0xf000}, .pixels = {0x00, 0xff, 0x0f, 0x80}},
     2, 1, {argb(255, 255, 0, 0), argb(0x88, 0, 0, 255)}},
    {"32 bits, fourth byte unused",
     {.width = 2, .height = 1, .bitCount = 32, .pixels = {0, 0, 0xff, 0x12, 0xff, 0, 0, 0x00}},
     2, 1, {R, B}},
    {"V3 header, 32 bits with alpha",
     {.headerSize = 56, .width = 2, .height = 1, .bitCount = 32, .compression = 3,
      .masks = {0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000},
      .pixels = {0, 0, 0xff, 0xff, 0xff, 0, 0, 0x40}},
     2, 1, {argb(255, 255, 0, 0), argb(0x40, 0, 0, 255)}},
    {"V4 header, 32 bits, bytes in R G B A order",
     {.headerSize = 108, .width = 2, .height = 2, .bitCount = 32, .compression = 3,
      .masks = {0x000000ff, 0x0000ff00, 0x00ff0000, 0xff000000},
      .pixels = {0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0x80, 0xff, 0, 0, 0xff, 0, 0xff, 0, 0x10}},
     2, 2, {argb(255, 255, 0, 0), argb(0x10, 0, 255, 0), W, argb(0x80, 0, 0, 0)}},
    {"V5 header, 32 bits with alpha, top-down",
     {.headerSize = 124, .width = 2, .height = -1, .bitCount = 32, .compression = 3,
      .masks = {0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000},
      .pixels = {0, 0xff, 0, 0xc0, 0, 0, 0, 0}},
     2, 1, {argb(0xc0, 0, 255, 0), argb(0, 0, 0, 0)}},
    {"V5 header, alpha bits all zero means opaque",
     {.headerSize = 124, .width = 2, .height = 1, .bitCount = 32, .compression = 3,
      .masks = {0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000},
      .pixels = {0, 0xff, 0, 0, 0xff, 0, 0, 0}},
     2, 1, {G, B}},
    // Skipped pixels keep colour 0: the delta jumps from the middle row to the top one.
    {"RLE8 with literal run, delta, end of line and end of picture",
     {.width = 4, .height = 3, .bitCount = 8, .compression = 1, .palette = kSix,
      .pixels = {0, 3, 1, 2, 3, 0, 1, 4, 0, 0,  //
                 1, 5, 0, 2, 1, 1,              //
                 2, 1, 0, 1}},
     4, 3, {K, K, R, R, Y, K, K, K, R, G, B, W}},
    {"RLE4, odd width, literal run and no end-of-picture mark",
     {.width = 5, .height = 2, .bitCount = 4, .compression = 2, .palette = kSix,
      .pixels = {5, 0x12, 0, 0,  //
                 0, 5, 0x34, 0x51, 0x20, 0}},
     5, 2, {B, W, Y, R, G, R, G, R, G, R}},
    {"RLE4 run overshooting the right edge is clipped",
     {.width = 3, .height = 1, .bitCount = 4, .compression = 2, .palette = kSix,
      .pixels = {4, 0x23, 0, 1}},
     3, 1, {G, B, G}},
    {"RLE8 with the image size left out and no end-of-picture mark",
     {.width = 2, .height = 1, .bitCount = 8, .compression = 1, .palette = kSix,
      .pixels = {2, 3}, .imageSize = 0},
     2, 1, {B, B}},
};

TEST(BmpReader, DecodesEveryFlavour)
{
    for (const Flavour& f : kFlavours) {
        SCOPED_TRACE(f.name);
        const Picture image = decode(f.bmp.bytes());
        // The size is asserted before the pixels, since the same pixel list could belong to
        // another shape. A mismatch here ends the whole test, so later flavours do not run.
        ASSERT_EQ(image.width, f.width);
        ASSERT_EQ(image.height, f.height);
        EXPECT_EQ(image.pixels, f.expected);
    }
}

// Only the two errors that bytes in memory can give; failing to open needs a file and is tested
// with BmpFile.
enum class Error { Read, Invalid };

// Requires both the class and the exact text. The first matching handler wins, so E must stay
// ahead of std::exception, which reports a wrong class with its message. Failures are not fatal,
// so the remaining cases still run.
template <class E>
void expectError(const Bytes& bytes, const char* message)
{
    try {
        decode(bytes);
        ADD_FAILURE() << "loaded without error";
    } catch (const E& e) {
        EXPECT_STREQ(e.what(), message);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "wrong error: " << e.what();
    }
}

// Keeps each class paired with its fixed message, so the case tables need only say which error
// they expect.
void expectError(Error error, const Bytes& bytes)
{
    if (error == Error::Read)
        expectError<platform::EReadError>(bytes, "Stream read error");
    else
        expectError<platform::EInvalidGraphic>(bytes, "Bitmap image is not valid");
}

// A valid 86-byte picture showing R G B over W K Y. The error tests damage one thing in it at a
// time, so it must itself keep loading.
Bmp eightBit()
{
    return {.bitCount = 8, .colorsUsed = 6, .palette = kSix, .pixels = {4, 0, 5, 0, 1, 2, 3, 0}};
}

// Works on its own copy, so one whole file serves many cases. The header still promises the full
// length. A size above the original would append zeros instead.
Bytes cut(Bytes bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

TEST(BmpReader, CutShortIsStreamReadError)
{
    // The 86 bytes place each cut: 16 falls inside the header size at 14 to 17, and 64 inside the
    // palette at 54 to 77. Three bytes are taken from the pixels because missing padding in the
    // last row can be accepted; this cut also loses indices 2 and 3.
    const Bytes whole = eightBit().bytes();  // 14 + 40 + 24 palette + 8 pixels
    struct Case { const char* name; Bytes bytes; };
    // The dimensions of the large picture are within the limits, so its missing pixels count as a
    // cut file, not an invalid one. The mask case ends at 60, halfway through the green mask at 58
    // to 61. RLE input that ends early is an error while rows remain, yet two flavours above load
    // without an end mark because their last row is complete and the stated size is met or left
    // out.
    const Case cases[] = {
        {"only B", cut(whole, 1)},
        {"in the file header", cut(whole, 12)},
        {"in the header size", cut(whole, 16)},
        {"in the info header", cut(whole, 30)},
        {"in the colour table", cut(whole, 14 + 40 + 10)},
        {"in the pixels", cut(whole, whole.size() - 3)},
        {"core header cut", cut(Bmp{.headerSize = 12, .pixels = Bytes(24)}.bytes(), 20)},
        {"bit masks cut", cut(Bmp{.bitCount = 16, .compression = 3, .masks = {0xf800, 0x07e0, 0x1f}}.bytes(), 60)},
        {"pixel offset past the end", [] { Bmp b = eightBit(); b.offBits = 0x7ffffff0; return b.bytes(); }()},
        {"a large picture with a few bytes of pixels", [] { Bmp b = eightBit(); b.width = 4000; b.height = 4000; return b.bytes(); }()},
        {"RLE stops before the last row",
         Bmp{.width = 2, .height = 2, .bitCount = 8, .compression = 1, .palette = kSix, .pixels = {2, 1, 0, 0}}.bytes()},
        {"RLE cut inside a literal run",
         Bmp{.width = 4, .height = 1, .bitCount = 8, .compression = 1, .palette = kSix, .pixels = {0, 4, 1, 2}}.bytes()},
        {"RLE cut inside a delta",
         Bmp{.width = 4, .height = 2, .bitCount = 8, .compression = 1, .palette = kSix, .pixels = {0, 2, 1}}.bytes()},
        // Every row is drawn by then: only the header's image size tells these are cut.
        {"RLE cut before its end-of-picture mark",
         cut(Bmp{.width = 2, .height = 1, .bitCount = 8, .compression = 1, .palette = kSix,
                 .pixels = {2, 3, 0, 1}}.bytes(), 14 + 40 + 24 + 2)},
        {"RLE cut inside a run past the right edge",
         cut(Bmp{.width = 3, .height = 1, .bitCount = 4, .compression = 2, .palette = kSix,
                 .pixels = {3, 0x23, 2, 0x44, 0, 1}}.bytes(), 14 + 40 + 24 + 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectError(Error::Read, c.bytes);
    }
}

TEST(BmpReader, ForeignOrLyingFilesAreNotValid)
{
    // Changes a fresh valid picture each time, so the error comes from that one change. The
    // parameter is auto because every lambda passed in has its own type.
    const auto with = [](auto change) {
        Bmp b = eightBit();
        change(b);
        return b.bytes();
    };
    struct Case { const char* name; Bytes bytes; };
    // Many of these also have too few pixel bytes, so they pin down an order: the header must be
    // judged before the pixels are read, or a width of 16385 would end as a read error. The most
    // negative height has no positive counterpart in 32 bits and cannot simply be negated. In RLE,
    // a run over the right edge is clipped in the flavours above, but a delta leaving the picture,
    // such as 5 columns in a width of 4, or a run below the last row is invalid.
    const Case cases[] = {
        {"PNG", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 1}},
        {"JPEG", {0xff, 0xd8, 0xff, 0xe0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}},
        {"one byte of something else", {'P'}},
        {"OS/2 bitmap array", [&] { Bytes b = eightBit().bytes(); b[1] = 'A'; return b; }()},
        {"header size 13", with([](Bmp& b) { b.headerSize = 13; })},
        // Each ends inside a field: the important colours, the blue mask, the intent.
        {"header size 38", with([](Bmp& b) { b.headerSize = 38; })},
        {"header size 50", with([](Bmp& b) { b.headerSize = 50; })},
        {"header size 110", with([](Bmp& b) { b.headerSize = 110; })},
        {"header size beyond any known", with([](Bmp& b) { b.headerSize = 0x7fffffff; })},
        {"no planes", with([](Bmp& b) { b.planes = 0; })},
        {"two planes", with([](Bmp& b) { b.planes = 2; })},
        {"zero width", with([](Bmp& b) { b.width = 0; })},
        {"negative width", with([](Bmp& b) { b.width = -3; })},
        {"zero height", with([](Bmp& b) { b.height = 0; })},
        {"most negative height", with([](Bmp& b) { b.height = INT_MIN; })},
        {"width beyond 16384", with([](Bmp& b) { b.width = 16385; })},
        {"16384 by 16384, beyond the pixel budget", with([](Bmp& b) { b.width = b.height = 16384; })},
        {"7 bits per pixel", with([](Bmp& b) { b.bitCount = 7; })},
        {"RLE8 on 24 bits", with([](Bmp& b) { b.bitCount = 24; b.compression = 1; })},
        {"bit fields on 8 bits", with([](Bmp& b) { b.compression = 3; })},
        {"embedded JPEG", with([](Bmp& b) { b.compression = 4; })},
        {"embedded PNG", with([](Bmp& b) { b.compression = 5; })},
        {"OS/2 2.x Huffman", with([](Bmp& b) { b.headerSize = 64; b.bitCount = 1; b.compression = 3; })},
        {"colour count beyond 256", with([](Bmp& b) { b.colorsUsed = 1u << 30; })},
        {"16-bit mask wider than the pixel",
         Bmp{.bitCount = 16, .compression = 3, .masks = {0x1f0000, 0x07e0, 0x1f}, .pixels = Bytes(16)}.bytes()},
        {"RLE delta beyond the right edge",
         Bmp{.width = 4, .height = 2, .bitCount = 8, .compression = 1, .palette = kSix, .pixels = {0, 2, 5, 0, 0, 1}}.bytes()},
        {"RLE delta beyond the last row",
         Bmp{.width = 4, .height = 2, .bitCount = 8, .compression = 1, .palette = kSix, .pixels = {0, 2, 0, 3, 0, 1}}.bytes()},
        {"RLE run after the last row",
         Bmp{.width = 1, .height = 1, .bitCount = 8, .compression = 1, .palette = kSix,
             .pixels = {1, 1, 0, 0, 1, 1, 0, 1}}.bytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A lone 'P' belongs here while a lone 'B' is a read error: even one byte is checked
        // against the signature before the length counts.
        expectError(Error::Invalid, c.bytes);
    }
}

TEST(BmpReader, EmptyBytesGiveEmptyPicture)
{
    // No bytes at all is not an error, unlike a single byte, which is either cut short or foreign.
    EXPECT_TRUE(decode({}).empty());
}

// A path built from a plain char string is read in the platform's narrow encoding, which need not
// be UTF-8. Going through char8_t fixes the encoding.
fs::path utf8Path(const std::string& name)
{
    return fs::path(std::u8string(name.begin(), name.end()));
}

// The reverse of utf8Path. u8string() gives char8_t text, which does not convert to std::string,
// so the bytes are copied over.
std::string utf8Of(const fs::path& path)
{
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

// GoogleTest builds a new fixture for every test, so each one starts with its own empty directory
// and the file names cannot collide.
class BmpFile : public testing::Test {
protected:
    BmpFile()
    {
        std::random_device random;
        // create_directory returns false when the name is already taken, so the loop draws another
        // number and never adopts a directory it did not make. Other failures throw and end the
        // loop.
        do
            m_dir = fs::temp_directory_path() / ("bmp_reader_" + std::to_string(random()));
        while (!fs::create_directory(m_dir));
    }
    ~BmpFile() override
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor,
        // which would terminate the test program.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    // The file's name in UTF-8, as the game passes it.
    std::string write(const std::string& name, const Bytes& bytes)
    {
        const fs::path path = m_dir / utf8Path(name);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the reader opens the file. Binary mode keeps a 0x0a byte from being expanded on
        // Windows.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return utf8Of(path);
    }

    fs::path m_dir;
};

TEST_F(BmpFile, LoadsByName)
{
    const Picture image = platform::readBmpFile(write("car1.bmp", eightBit().bytes()));
    EXPECT_EQ(image.pixels, (std::vector<std::uint32_t>{R, G, B, W, K, Y}));
}

TEST_F(BmpFile, LoadsByUtf8Name)
{
    // Checks that the name reaches the file system as UTF-8. The width is enough to show the file
    // was found, as LoadsByName compares the pixels.
    const Picture image = platform::readBmpFile(write("машина.bmp", eightBit().bytes()));
    EXPECT_EQ(image.width, 3);
}

TEST_F(BmpFile, MissingFileOrDirectoryCannotBeOpened)
{
    // A directory carrying the requested name exists but is no readable file. It must give the
    // same error as custom9.bmp, which is never created.
    fs::create_directory(m_dir / "car2.bmp");
    for (const char* name : {"custom9.bmp", "car2.bmp"}) {
        SCOPED_TRACE(name);
        const std::string path = utf8Of(m_dir / name);
        try {
            platform::readBmpFile(path);
            ADD_FAILURE() << "opened";
        } catch (const platform::EFOpenError& e) {
            // The message must repeat the name byte for byte as it was passed, directory included.
            EXPECT_EQ(std::string(e.what()), "Cannot open file " + path);
        }
    }
}

TEST_F(BmpFile, EmptyFileLoadsAsEmptyPicture)
{
    // An empty file must not be mistaken for one that failed to open or was cut short.
    EXPECT_TRUE(platform::readBmpFile(write("reefall.bmp", {})).empty());
}

TEST_F(BmpFile, PngUnderBmpNameIsNotValid)
{
    // The content decides, not the extension. These 12 bytes are also shorter than the 14-byte
    // file header, so the wrong signature must win over the missing length.
    const std::string path = write("carall.bmp", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 0});
    EXPECT_THROW(platform::readBmpFile(path), platform::EInvalidGraphic);
}

TEST_F(BmpFile, CutShortFileIsStreamReadError)
{
    // 40 bytes end inside the info header, which runs from 14 to 53. Only the class is checked
    // here; the text is covered by the in-memory cases.
    const std::string path = write("reef3.bmp", cut(eightBit().bytes(), 40));
    EXPECT_THROW(platform::readBmpFile(path), platform::EReadError);
}

}  // namespace
