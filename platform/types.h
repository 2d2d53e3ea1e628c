// The plain types the platform speaks to the game in: colours, pictures, text alignment and keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend constexpr bool operator==(const Color&, const Color&) = default;
};

namespace colors {
inline constexpr Color Black{0x00, 0x00, 0x00};
inline constexpr Color White{0xff, 0xff, 0xff};
inline constexpr Color Lime{0x00, 0xff, 0x00};
inline constexpr Color Fuchsia{0xff, 0x00, 0xff};
}  // namespace colors

// A picture: width × height pixels row by row from the top left, each 0xAARRGGBB
// (not premultiplied; 0xff alpha for an opaque pixel). An empty picture draws nothing.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    Picture() = default;
    Picture(int w, int h, std::uint32_t fill = 0xff000000)
        : width(w), height(h), pixels(std::size_t(w) * std::size_t(h), fill) {}

    bool empty() const { return width <= 0 || height <= 0; }
    std::uint32_t pixel(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    std::uint32_t* row(int y) { return pixels.data() + std::size_t(y) * std::size_t(width); }
    const std::uint32_t* row(int y) const { return pixels.data() + std::size_t(y) * std::size_t(width); }
};

enum class Alignment { Left, Center };

// The keys the game binds to menu items.
enum class Key { None, F1, F2, F3, F10 };

}  // namespace platform
