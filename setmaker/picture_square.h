// The set's 200 × 200 square, built from the rows of a picture as a decoder yields them, and
// the set's BMP files cut from it. Standard C++ alone: every system's set maker shares it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace customset {

constexpr int kSide = 200;   // the whole picture
constexpr int kPiece = 50;   // one cell of the 4 × 4 board

// How a decoder lays out the pixels of a row; the bytes in memory order.
enum class Layout { Rgb, Bgr, Rgba, Bgra, Bgrx };

// kSide × kSide pixels, RGB, the rows top down.
struct Square {
    std::vector<std::uint8_t> rgb = std::vector<std::uint8_t>(3 * kSide * kSide, 0xff);
    const std::uint8_t* pixel(int x, int y) const { return rgb.data() + 3 * (y * kSide + x); }
};

// The centred square of a picture of width × height: its side and its top-left corner.
struct Crop {
    int side;
    int left;
    int top;
};
Crop centredSquare(int width, int height);

// Scales a square of side × side pixels to kSide × kSide as its pixels come, in any order:
// each output pixel is the mean of the area it covers (a smaller square is interpolated
// between its pixels instead). The memory taken is the same for any side above kSide.
// Transparent parts are laid on white, as a BMP of 24 bits has no alpha.
class SquareBuilder {
public:
    // The pixels are given in the square's own coordinates.
    explicit SquareBuilder(int side);
    // The square of side pixels at left, top of a picture, whose pixels are given in the
    // coordinates of the picture decoded at scale num / denom (at most 1), as a JPEG
    // decoder gives them: the square then need not start on a pixel of that scale.
    // side * num / denom must be kSide or more.
    SquareBuilder(int side, int left, int top, int num, int denom);

    // count pixels of row y, the first at x = firstX and each next one stepX further;
    // pixels outside the square are passed over, as is a row outside it.
    void addPixels(int y, const std::uint8_t* pixels, Layout layout, int firstX, int stepX, int count);
    void addRow(int y, const std::uint8_t* pixels, Layout layout, int firstX, int count)
    {
        addPixels(y, pixels, layout, firstX, 1, count);
    }

    // The square turned as an EXIF orientation (1..8) says; other values turn nothing.
    Square finish(int orientation = 1) const;

    // The rows and columns, at the scale given, that cover the square: [first, end).
    int firstColumn() const { return m_firstColumn; }
    int endColumn() const { return m_firstColumn + static_cast<int>(m_column.size()); }
    int firstRow() const { return m_firstRow; }
    int endRow() const { return m_firstRow + static_cast<int>(m_rowColumn.size()); }

private:
    template <Layout L>
    void accumulate(int y, const std::uint8_t* pixels, int firstX, int stepX, int count);
    // Where each source pixel from first falls: its first output pixel and the shares of
    // it and the next, in units where a source pixel is m_source wide.
    void cover(std::int64_t offset, int first, int end, std::vector<std::int32_t>& column,
               std::vector<std::int32_t>& weight, std::vector<std::int32_t>& rest) const;

    int m_side;
    bool m_enlarging;
    std::int64_t m_source = kSide;  // a source pixel's width in units
    std::int64_t m_output;          // an output pixel's width in units
    int m_firstColumn = 0;
    int m_firstRow = 0;
    bool m_transparent = false;  // some pixel came with its alpha
    // Scaling down: the weighted sums of premultiplied R, G, B and alpha for each output
    // pixel.
    std::vector<std::uint64_t> m_sums;
    std::vector<std::uint32_t> m_row;
    std::vector<std::int32_t> m_column, m_weight, m_rest;
    std::vector<std::int32_t> m_rowColumn, m_rowWeight, m_rowRest;
    // Enlarging: the square itself, premultiplied RGBA.
    std::vector<std::uint8_t> m_pixels;
};

// What a SquareBuilder takes for a square whose side, at the scale it is given, is
// scaledSide pixels: its tables grow with that side.
std::int64_t squareBuilderBytes(std::int64_t scaledSide);

// A BMP file of 24 bits a pixel, bottom-up rows, BITMAPINFOHEADER: the game's flavour. The
// part width × height at left, top of RGB pixels whose rows are stride pixels apart.
std::string bmp24(const std::uint8_t* rgb, int stride, int left, int top, int width, int height);

// The preview: the square halved to kSide / 2 × kSide / 2, RGB, each pixel the mean of
// its 2 × 2 block.
std::vector<std::uint8_t> halve(const Square& square);

// The set's file names, "custom1.bmp" … "custom15.bmp", then "customall.bmp".
std::array<std::string, 16> setFileNames();

// The bytes of those files: piece k (1..15) is the cell of the 4 × 4 grid numbered row by
// row; the last is the halved square.
std::array<std::string, 16> setFiles(const Square& square);

}  // namespace customset
