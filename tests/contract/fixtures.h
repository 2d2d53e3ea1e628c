// The small forms the contract rows play, made of the platform's own controls in plain
// C++ over platform/*.h: built by each back end's probe in its own process (the page's
// included), so that every back end plays the same forms.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace test {

class Fixture {
public:
    virtual ~Fixture() = default;
    // A step the program takes itself; returns what it reads back, or "no step …".
    virtual std::string act(const std::string& step) = 0;
    int count(const std::string& control) const
    {
        const auto found = m_counts.find(control);
        return found == m_counts.end() ? 0 : found->second;
    }

protected:
    std::map<std::string, int> m_counts;
};

// "enter", "capture", "label", "picture", "boxes", "menu", "lookup"; null for another name. The
// forms are made and the first is shown.
std::unique_ptr<Fixture> makeFixture(const std::string& name);

// The picture of the "picture" fixture's "Pattern" box, 0xRRGGBB: no two neighbours alike.
inline std::uint32_t patternPixel(int x, int y)
{
    const auto red = static_cast<std::uint32_t>(x * 32);
    const auto green = static_cast<std::uint32_t>(y * 32);
    const std::uint32_t blue = (x + y) % 2 == 0 ? 0xff : 0x00;
    return (red << 16) | (green << 8) | blue;
}
constexpr int kPatternSize = 8;

}  // namespace test
