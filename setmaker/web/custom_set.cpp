// The player's own picture set in the page. The browser decodes the picture; its centred
// square comes here a few rows at a time and goes through the set maker's shared code
// (setmaker/picture_square), which writes the files by the names the game reads.
#include <emscripten.h>

#include <cstdio>
#include <memory>
#include <string>

#include "setmaker/picture_square.h"

namespace {

std::unique_ptr<customset::SquareBuilder> g_builder;
int g_side = 0;

bool write(const std::string& name, const std::string& bytes)
{
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

}  // namespace

// A new set from a square of side x side pixels.
extern "C" EMSCRIPTEN_KEEPALIVE void sdv_custom_begin(int side)
{
    g_builder = std::make_unique<customset::SquareBuilder>(side);
    g_side = side;
}

// count rows of the square from row y: R, G, B, A bytes, not premultiplied.
extern "C" EMSCRIPTEN_KEEPALIVE void sdv_custom_rows(const std::uint8_t* rgba, int y, int count)
{
    if (!g_builder)
        return;
    const int side = g_side;
    for (int row = 0; row < count; ++row)
        g_builder->addRow(y + row, rgba + std::size_t(4) * side * row, customset::Layout::Rgba, 0, side);
}

// Writes the set into the current folder; 0 when every file is written.
extern "C" EMSCRIPTEN_KEEPALIVE int sdv_custom_finish()
{
    if (!g_builder)
        return 1;
    const customset::Square square = g_builder->finish();
    g_builder.reset();
    const auto names = customset::setFileNames();
    const auto files = customset::setFiles(square);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!write(names[i], files[i]))
            return 2;
    return 0;
}
