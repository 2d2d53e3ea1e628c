// The player's own picture set in the page: from the centred square of a picture the
// browser decoded, fifteen 50 x 50 pieces and a 100 x 100 preview, written as BMP files
// by the names the game reads ("custom1.bmp" ... "custom15.bmp", "customall.bmp").
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 200;
constexpr int kPiece = 50;

struct Rgb {
    std::vector<float> r, g, b;  // row by row
    int width = 0;
    int height = 0;
};

// One axis of an area-averaging resize: for each output position, the source
// positions it covers and how much of each.
struct Tap {
    int from;
    std::vector<float> weights;
};

std::vector<Tap> taps(int source, int target)
{
    std::vector<Tap> result;
    const double scale = static_cast<double>(source) / target;
    for (int i = 0; i < target; ++i) {
        double start = i * scale;
        double end = (i + 1) * scale;
        if (scale < 1.0) {  // enlarging: each output takes the source pixel it falls in
            start = std::min<double>(source - 1, std::floor((i + 0.5) * scale));
            end = start + 1;
        }
        Tap tap{static_cast<int>(start), {}};
        for (int s = tap.from; s < source && s < end; ++s) {
            const double cover = std::min<double>(s + 1, end) - std::max<double>(s, start);
            tap.weights.push_back(static_cast<float>(cover / (end - start)));
        }
        result.push_back(std::move(tap));
    }
    return result;
}

Rgb resized(const Rgb& in, int width, int height)
{
    const std::vector<Tap> across = taps(in.width, width);
    const std::vector<Tap> down = taps(in.height, height);
    Rgb wide;
    wide.width = width;
    wide.height = in.height;
    for (std::vector<float>* plane : {&wide.r, &wide.g, &wide.b})
        plane->assign(std::size_t(width) * in.height, 0.0f);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < width; ++x)
            for (std::size_t k = 0; k < across[x].weights.size(); ++k) {
                const std::size_t from = std::size_t(y) * in.width + across[x].from + k;
                const std::size_t to = std::size_t(y) * width + x;
                wide.r[to] += in.r[from] * across[x].weights[k];
                wide.g[to] += in.g[from] * across[x].weights[k];
                wide.b[to] += in.b[from] * across[x].weights[k];
            }
    Rgb out;
    out.width = width;
    out.height = height;
    for (std::vector<float>* plane : {&out.r, &out.g, &out.b})
        plane->assign(std::size_t(width) * height, 0.0f);
    for (int y = 0; y < height; ++y)
        for (std::size_t k = 0; k < down[y].weights.size(); ++k)
            for (int x = 0; x < width; ++x) {
                const std::size_t from = std::size_t(down[y].from + k) * width + x;
                const std::size_t to = std::size_t(y) * width + x;
                out.r[to] += wide.r[from] * down[y].weights[k];
                out.g[to] += wide.g[from] * down[y].weights[k];
                out.b[to] += wide.b[from] * down[y].weights[k];
            }
    return out;
}

std::uint8_t byte(float v)
{
    return static_cast<std::uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f));
}

// A 24-bit BMP of the part of the picture at (left, top), width x height, rows bottom up.
std::vector<unsigned char> bmp24(const Rgb& picture, int left, int top, int width, int height)
{
    const int stride = (width * 3 + 3) / 4 * 4;
    const std::uint32_t imageSize = std::uint32_t(stride) * height;
    std::vector<unsigned char> file(54 + imageSize, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<std::uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    file[26] = 1;
    file[28] = 24;
    put32(34, imageSize);
    put32(38, 2835);
    put32(42, 2835);
    for (int y = 0; y < height; ++y) {
        unsigned char* row = file.data() + 54 + std::size_t(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            const std::size_t at = std::size_t(top + y) * picture.width + left + x;
            row[3 * x] = byte(picture.b[at]);
            row[3 * x + 1] = byte(picture.g[at]);
            row[3 * x + 2] = byte(picture.r[at]);
        }
    }
    return file;
}

bool write(const std::string& name, const std::vector<unsigned char>& bytes)
{
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

}  // namespace

// rgba: side x side pixels, R G B A, not premultiplied. Transparent parts are laid on
// white, as a BMP of 24 bits has no alpha. Returns 0 when the whole set is written.
extern "C" EMSCRIPTEN_KEEPALIVE int sdv_make_custom_set(const unsigned char* rgba, int side)
{
    if (side <= 0)
        return 1;
    Rgb square;
    square.width = square.height = side;
    const std::size_t count = std::size_t(side) * side;
    square.r.resize(count);
    square.g.resize(count);
    square.b.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const float cover = 255.0f - rgba[4 * i + 3];
        const float alpha = rgba[4 * i + 3] / 255.0f;
        square.r[i] = rgba[4 * i] * alpha + cover;
        square.g[i] = rgba[4 * i + 1] * alpha + cover;
        square.b[i] = rgba[4 * i + 2] * alpha + cover;
    }
    const Rgb full = side == kSide ? square : resized(square, kSide, kSide);
    const Rgb half = resized(full, kSide / 2, kSide / 2);
    for (int k = 1; k <= 15; ++k)
        if (!write("custom" + std::to_string(k) + ".bmp",
                   bmp24(full, kPiece * ((k - 1) % 4), kPiece * ((k - 1) / 4), kPiece, kPiece)))
            return 2;
    return write("customall.bmp", bmp24(half, 0, 0, kSide / 2, kSide / 2)) ? 0 : 2;
}
