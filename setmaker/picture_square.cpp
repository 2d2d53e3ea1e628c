// The set's 200 × 200 square, built from the rows of a picture, and the set's BMP files.
#include "setmaker/picture_square.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace customset {

// Cuts a picture down to its centred 200 × 200 square and writes that square as BMP files. Rows
// from a decoder go through addPixels into a SquareBuilder, which either adds weighted shares to
// running sums (shrinking) or keeps the pixels as they are (a side under 200). finish then divides
// or interpolates, lays the result on white and turns it, and setFiles cuts the finished Square
// into pieces and a halved preview. The weights are whole numbers fixed in the constructor, so
// rows may come in any order, but finish is meaningful only once the whole square has been given.
Crop centredSquare(int width, int height)
{
    const int side = std::min(width, height);
    // An odd remainder leaves the extra pixel on the right or at the bottom: 301 × 200 gives side
    // 200 and left 50, with 51 columns cut off on the right.
    return {side, (width - side) / 2, (height - side) / 2};
}

std::int64_t squareBuilderBytes(std::int64_t scaledSide)
{
    // Six tables of a 32-bit number for each column and row at that scale, the sums, the
    // row, and the square itself when a small one is enlarged.
    const std::int64_t tables = 6 * 4 * (scaledSide + 2);
    // This part does not depend on the picture: 1,280,000 bytes of sums and 3,216 for the row.
    const std::int64_t sums = 8 * 4 * std::int64_t(kSide) * kSide + 4 * 4 * (kSide + 1);
    const std::int64_t enlarged = scaledSide < kSide ? 4 * scaledSide * scaledSide : 0;
    return tables + sums + enlarged;
}

SquareBuilder::SquareBuilder(int side) : SquareBuilder(side, 0, 0, 1, 1) {}

SquareBuilder::SquareBuilder(int side, int left, int top, int num, int denom)
    : m_side(side), m_enlarging(side < kSide), m_output(side)
{
    // Since denom is at least num and num at least 1, a scale that passes is above 0 and at most
    // 1.
    if (side < 1 || num < 1 || denom < num)
        throw std::invalid_argument("a square needs a side of at least one pixel and a scale of at most 1");
    if (m_enlarging) {
        if (num != denom)
            throw std::invalid_argument("a square under 200 pixels is given at its own scale");
        m_pixels.assign(std::size_t(4) * side * side, 0);
        m_firstColumn = left;
        m_firstRow = top;
        // When enlarging, only the lengths of these two tables matter: endColumn() and endRow()
        // are worked out from them.
        m_column.resize(side);
        m_rowColumn.resize(side);
        return;
    }
    // In units of 1 / (kSide * num) of a picture's pixel: a source pixel is kSide * denom
    // wide, an output pixel side * num.
    m_source = std::int64_t(kSide) * denom;
    // Whole units keep the shares exact. A side of 1000 at scale 1/2 gives a source pixel of 400
    // units and an output pixel of 1000, so 500 source pixels fill exactly 200 output pixels.
    m_output = std::int64_t(side) * num;
    // A source pixel no wider than an output pixel touches at most two of them, which is why one
    // weight and one rest are enough. A side of 300 at 1/2 is refused: 400 units against 300.
    if (m_source > m_output)
        throw std::invalid_argument("the scale leaves the square under 200 pixels");
    // left and top count pixels of the full picture, each kSide * num units wide. With left = 3 at
    // scale 1/2 the offset is 600 units, so the square starts halfway into scaled column 1.
    const std::int64_t offsetX = std::int64_t(kSide) * num * left, offsetY = std::int64_t(kSide) * num * top;
    const std::int64_t length = kSide * m_output;
    m_firstColumn = static_cast<int>(offsetX / m_source);
    m_firstRow = static_cast<int>(offsetY / m_source);
    // The end is rounded up where the start was rounded down, so pixels only partly inside the
    // square at either edge are included too.
    const int endColumn = static_cast<int>((offsetX + length + m_source - 1) / m_source);
    const int endRow = static_cast<int>((offsetY + length + m_source - 1) / m_source);
    cover(offsetX, m_firstColumn, endColumn, m_column, m_weight, m_rest);
    cover(offsetY, m_firstRow, endRow, m_rowColumn, m_rowWeight, m_rowRest);
    m_sums.assign(std::size_t(4) * kSide * kSide, 0);
    m_row.assign(std::size_t(4) * (kSide + 1), 0);
}

void SquareBuilder::cover(std::int64_t offset, int first, int end, std::vector<std::int32_t>& column,
                          std::vector<std::int32_t>& weight, std::vector<std::int32_t>& rest) const
{
    const std::int64_t length = kSide * m_output;
    for (int i = first; i < end; ++i) {
        // Positions are taken from the square's own edge and cut to it, so a pixel straddling the
        // edge counts only with its inner part.
        const std::int64_t start = std::max<std::int64_t>(0, i * m_source - offset);
        const std::int64_t stop = std::min<std::int64_t>(length, (i + 1) * m_source - offset);
        const std::int64_t out = std::min<std::int64_t>(start / m_output, kSide - 1);
        const std::int64_t boundary = (out + 1) * m_output;
        column.push_back(static_cast<std::int32_t>(out));
        // For a side of 300 at full scale (source 200, output 300), pixel 1 spans 200 to 400: 100
        // units go to output pixel 0 and the rest, 100, to output pixel 1. The shares an output
        // pixel receives add up to m_output.
        weight.push_back(static_cast<std::int32_t>(std::max<std::int64_t>(0, std::min(stop, boundary) - start)));
        rest.push_back(static_cast<std::int32_t>(std::max<std::int64_t>(0, stop - boundary)));
    }
}

namespace {

// The pixel as R, G, B, alpha, the colours premultiplied by alpha.
template <Layout L>
inline void unpack(const std::uint8_t* p, std::uint32_t out[4])
{
    if constexpr (L == Layout::Rgb) {
        out[0] = p[0], out[1] = p[1], out[2] = p[2], out[3] = 255;
    } else if constexpr (L == Layout::Bgr) {
        out[0] = p[2], out[1] = p[1], out[2] = p[0], out[3] = 255;
    } else if constexpr (L == Layout::Bgrx) {
        out[0] = p[2], out[1] = p[1], out[2] = p[0], out[3] = 255;
    } else {
        const std::uint32_t a = p[3];
        const std::uint32_t r = L == Layout::Rgba ? p[0] : p[2];
        const std::uint32_t b = L == Layout::Rgba ? p[2] : p[0];
        // Premultiplying keeps the hidden colour of transparent pixels out of the mean. Adding 127
        // rounds to the nearest: 200 at alpha 128 becomes 100.
        out[0] = (r * a + 127) / 255, out[1] = (p[1] * a + 127) / 255, out[2] = (b * a + 127) / 255, out[3] = a;
    }
}

constexpr int bytesPerPixel(Layout layout)
{
    return layout == Layout::Rgb || layout == Layout::Bgr ? 3 : 4;
}

}  // namespace

// Shrinking goes in two stages: the pixels are first gathered across into m_row, then that row is
// added to one or two output rows. Each call adds only its own pixels, so a row may come in
// several calls, but a pixel given twice while shrinking counts twice.
template <Layout L>
void SquareBuilder::accumulate(int y, const std::uint8_t* pixels, int firstX, int stepX, int count)
{
    constexpr int bytes = bytesPerPixel(L);
    const int firstColumn = m_firstColumn, endColumn = this->endColumn();
    // The first index whose column is inside the square, rounded up: with firstX 0, stepX 2 and
    // firstColumn 5 it is 3, which is column 6. The next line finds the end in the same way, and
    // both keep the table lookups below in range.
    const int from = firstX >= firstColumn ? 0 : (firstColumn - firstX + stepX - 1) / stepX;
    const int to = firstX >= endColumn ? 0 : std::min(count, (endColumn - firstX + stepX - 1) / stepX);
    if (from >= to)
        return;
    std::uint32_t value[4];
    if (m_enlarging) {
        for (int i = from; i < to; ++i) {
            unpack<L>(pixels + std::size_t(bytes) * i, value);
            const int x = firstX + i * stepX - firstColumn;
            std::uint8_t* out = m_pixels.data() + 4 * (std::size_t(y - m_firstRow) * m_side + x);
            for (int c = 0; c < 4; ++c)
                out[c] = static_cast<std::uint8_t>(value[c]);
        }
        return;
    }

    // An opaque picture's alpha is known; the row has a spare column, so a pixel's share
    // of the next column is added even when it is none.
    constexpr int channels = L == Layout::Rgb || L == Layout::Bgr || L == Layout::Bgrx ? 3 : 4;
    // Opaque layouts add nothing to the alpha sum, so the rows of one square must either all carry
    // alpha or all lack it.
    if constexpr (channels == 4)
        m_transparent = true;
    std::uint32_t* row = m_row.data();
    const std::int32_t* columns = m_column.data();
    const std::int32_t* weights = m_weight.data();
    const std::int32_t* rests = m_rest.data();
    for (int i = from; i < to; ++i) {
        const int x = firstX + i * stepX - firstColumn;
        unpack<L>(pixels + std::size_t(bytes) * i, value);
        std::uint32_t* sum = row + 4 * columns[x];
        const auto weight = static_cast<std::uint32_t>(weights[x]), rest = static_cast<std::uint32_t>(rests[x]);
        for (int c = 0; c < channels; ++c) {
            sum[c] += weight * value[c];
            sum[4 + c] += rest * value[c];
        }
    }
    const int at = y - m_firstRow;
    const auto weight = static_cast<std::uint64_t>(m_rowWeight[at]), rest = static_cast<std::uint64_t>(m_rowRest[at]);
    std::uint64_t* sums = m_sums.data() + std::size_t(4) * kSide * m_rowColumn[at];
    for (int i = 0; i < 4 * kSide; ++i)
        sums[i] += weight * row[i];
    // Unlike m_row, m_sums has no spare row at its end. The last output row always has a rest of
    // 0, and this test keeps the pointer from moving past it.
    if (rest) {
        sums += 4 * kSide;
        for (int i = 0; i < 4 * kSide; ++i)
            sums[i] += rest * row[i];
    }
    // The row must be zero again before the next call, which adds to it without clearing it first.
    std::fill(m_row.begin(), m_row.end(), 0u);
}

void SquareBuilder::addPixels(int y, const std::uint8_t* pixels, Layout layout, int firstX, int stepX, int count)
{
    // accumulate indexes the row tables by y and divides by stepX, so both must be checked here.
    if (y < m_firstRow || y >= endRow() || count <= 0 || stepX <= 0)
        return;
    switch (layout) {
    case Layout::Rgb: accumulate<Layout::Rgb>(y, pixels, firstX, stepX, count); break;
    case Layout::Bgr: accumulate<Layout::Bgr>(y, pixels, firstX, stepX, count); break;
    case Layout::Rgba: accumulate<Layout::Rgba>(y, pixels, firstX, stepX, count); break;
    case Layout::Bgra: accumulate<Layout::Bgra>(y, pixels, firstX, stepX, count); break;
    case Layout::Bgrx: accumulate<Layout::Bgrx>(y, pixels, firstX, stepX, count); break;
    }
}

namespace {

// Where display pixel x, y of an n × n square comes from in the stored square.
void storedPixel(int orientation, int n, int x, int y, int& sx, int& sy)
{
    // Orientations 5 to 8 swap the axes, which needs no change of size in a square. With 6, the
    // top-left display pixel comes from the bottom-left stored one, a quarter turn clockwise.
    switch (orientation) {
    case 2: sx = n - 1 - x, sy = y; break;
    case 3: sx = n - 1 - x, sy = n - 1 - y; break;
    case 4: sx = x, sy = n - 1 - y; break;
    case 5: sx = y, sy = x; break;
    case 6: sx = y, sy = n - 1 - x; break;
    case 7: sx = n - 1 - y, sy = n - 1 - x; break;
    case 8: sx = n - 1 - y, sy = x; break;
    default: sx = x, sy = y; break;
    }
}

std::uint8_t onWhite(double premultiplied, double alpha)
{
    // The colour is already multiplied by its alpha, so white only adds the uncovered part, 255 -
    // alpha.
    return static_cast<std::uint8_t>(std::clamp(std::lround(premultiplied + 255.0 - alpha), 0L, 255L));
}

}  // namespace

// Changes nothing in the builder, so it can be called again with another orientation.
Square SquareBuilder::finish(int orientation) const
{
    // The stored square, flattened on white.
    std::vector<std::uint8_t> stored(std::size_t(3) * kSide * kSide);
    if (m_enlarging) {
        const double scale = double(m_side) / kSide;
        auto at = [&](int x, int y, int c) { return double(m_pixels[4 * (std::size_t(y) * m_side + x) + c]); };
        for (int oy = 0; oy < kSide; ++oy) {
            // Pixel centres are matched, not corners. From a side of 100, output row 1 falls at
            // 0.25, three quarters of row 0 and one of row 1; row 0 would fall at -0.25 and is
            // held at the edge.
            const double sy = std::clamp((oy + 0.5) * scale - 0.5, 0.0, double(m_side - 1));
            const int y0 = static_cast<int>(sy), y1 = std::min(y0 + 1, m_side - 1);
            const double fy = sy - y0;
            for (int ox = 0; ox < kSide; ++ox) {
                const double sx = std::clamp((ox + 0.5) * scale - 0.5, 0.0, double(m_side - 1));
                const int x0 = static_cast<int>(sx), x1 = std::min(x0 + 1, m_side - 1);
                const double fx = sx - x0;
                double v[4];
                for (int c = 0; c < 4; ++c) {
                    const double top = at(x0, y0, c) * (1 - fx) + at(x1, y0, c) * fx;
                    const double bottom = at(x0, y1, c) * (1 - fx) + at(x1, y1, c) * fx;
                    v[c] = top * (1 - fy) + bottom * fy;
                }
                std::uint8_t* out = stored.data() + 3 * (std::size_t(oy) * kSide + ox);
                for (int c = 0; c < 3; ++c)
                    out[c] = onWhite(v[c], v[3]);
            }
        }
    } else {
        // The shares add up to m_output across and again down, so their products add up to its
        // square, the divisor of the mean. Half of it is added below to round to the nearest.
        const std::uint64_t total = std::uint64_t(m_output) * std::uint64_t(m_output);
        for (int i = 0; i < kSide * kSide; ++i) {
            const std::uint64_t* sum = m_sums.data() + 4 * std::size_t(i);
            const std::uint64_t alpha = m_transparent ? (sum[3] + total / 2) / total : 255;
            for (int c = 0; c < 3; ++c) {
                const std::uint64_t colour = (sum[c] + total / 2) / total;
                // Adding 255 before taking alpha away keeps the unsigned sum from going below
                // zero: colour 100 at alpha 128 gives 227.
                stored[3 * std::size_t(i) + c] = static_cast<std::uint8_t>(std::min<std::uint64_t>(255, colour + 255 - alpha));
            }
        }
    }

    Square square;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            int sx = 0, sy = 0;
            storedPixel(orientation, kSide, x, y, sx, sy);
            const std::uint8_t* from = stored.data() + 3 * (std::size_t(sy) * kSide + sx);
            std::copy(from, from + 3, square.rgb.data() + 3 * (std::size_t(y) * kSide + x));
        }
    }
    return square;
}

namespace {

void put16(std::string& out, std::uint32_t v)
{
    // Low byte first, as BMP stores its numbers, whatever the byte order of the machine.
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}

void put32(std::string& out, std::uint32_t v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

}  // namespace

std::string bmp24(const std::uint8_t* rgb, int stride, int left, int top, int width, int height)
{
    // BMP rows are padded to a multiple of four bytes: a piece 50 pixels wide takes 152 bytes for
    // its 150, while the preview's 300 need no padding.
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    const auto imageBytes = static_cast<std::uint32_t>(rowBytes * height);
    std::string out;
    out.reserve(54 + imageBytes);
    out += "BM";
    put32(out, 54 + imageBytes);
    put32(out, 0);
    // The pixels start after the 14-byte file header and the 40-byte info header.
    put32(out, 54);
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(width));
    put32(out, static_cast<std::uint32_t>(height));  // positive: the rows bottom up
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);  // no compression
    put32(out, imageBytes);
    put32(out, 2835);  // 72 dots an inch
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    for (int y = height - 1; y >= 0; --y) {
        // stride counts pixels, not bytes, hence the factor of 3 over the whole offset.
        const std::uint8_t* row = rgb + 3 * (std::size_t(top + y) * stride + left);
        for (int x = 0; x < width; ++x) {
            // BMP stores blue first, so the RGB bytes are written in reverse.
            out += static_cast<char>(row[3 * x + 2]);
            out += static_cast<char>(row[3 * x + 1]);
            out += static_cast<char>(row[3 * x]);
        }
        out.append(static_cast<std::size_t>(rowBytes - 3 * width), '\0');
    }
    return out;
}

std::vector<std::uint8_t> halve(const Square& square)
{
    constexpr int half = kSide / 2;
    std::vector<std::uint8_t> out(std::size_t(3) * half * half);
    for (int y = 0; y < half; ++y) {
        for (int x = 0; x < half; ++x) {
            for (int c = 0; c < 3; ++c) {
                const int sum = square.pixel(2 * x, 2 * y)[c] + square.pixel(2 * x + 1, 2 * y)[c] +
                                square.pixel(2 * x, 2 * y + 1)[c] + square.pixel(2 * x + 1, 2 * y + 1)[c];
                // Adding 2 rounds to the nearest, halves upward: 10, 10, 11 and 11 give 11.
                out[3 * (std::size_t(y) * half + x) + c] = static_cast<std::uint8_t>((sum + 2) / 4);
            }
        }
    }
    return out;
}

// The order must match that of setFiles, as a name and its bytes share an index.
std::array<std::string, 16> setFileNames()
{
    std::array<std::string, 16> names;
    for (int k = 1; k <= 15; ++k)
        names[k - 1] = "custom" + std::to_string(k) + ".bmp";
    names[15] = "customall.bmp";
    return names;
}

std::array<std::string, 16> setFiles(const Square& square)
{
    std::array<std::string, 16> files;
    // Piece 6 is in column 1 and row 1, so its corner is at 50, 50. The sixteenth cell, at the
    // bottom right, gets no file of its own and appears only in the preview.
    for (int k = 1; k <= 15; ++k)
        files[k - 1] = bmp24(square.rgb.data(), kSide, kPiece * ((k - 1) % 4), kPiece * ((k - 1) / 4), kPiece, kPiece);
    const std::vector<std::uint8_t> preview = halve(square);
    files[15] = bmp24(preview.data(), kSide / 2, 0, 0, kSide / 2, kSide / 2);
    return files;
}

}  // namespace customset
