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
enum class Layout { Rgb, Rgba, Bgra, Bgrx };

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
    explicit SquareBuilder(int side);

    // count pixels of row y of the square, the first at x = firstX and each next one
    // stepX further; pixels outside the square are passed over, as is a row outside it.
    void addPixels(int y, const std::uint8_t* pixels, Layout layout, int firstX, int stepX, int count);
    void addRow(int y, const std::uint8_t* pixels, Layout layout, int firstX, int count)
    {
        addPixels(y, pixels, layout, firstX, 1, count);
    }

    // The square turned as an EXIF orientation (1..8) says; other values turn nothing.
    Square finish(int orientation = 1) const;

    int side() const { return m_side; }

private:
    template <Layout L>
    void accumulate(int y, const std::uint8_t* pixels, int firstX, int stepX, int count);

    int m_side;
    bool m_enlarging;
    // Scaling down: the weighted sums of premultiplied R, G, B and alpha for each output
    // pixel; a source pixel is kSide units wide, an output pixel m_side units.
    std::vector<std::uint64_t> m_sums;
    std::vector<std::uint32_t> m_row;
    std::vector<std::int32_t> m_column;   // the first output column each source column falls in
    std::vector<std::int32_t> m_weight;   // and its share of it, out of kSide
    // Enlarging: the square itself, premultiplied RGBA.
    std::vector<std::uint8_t> m_pixels;
};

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
