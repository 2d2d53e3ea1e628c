// The player's own picture set in the page. The browser decodes the picture; its centred
// square comes here a few rows at a time, the set maker's core makes the set's files, and
// they go into the page's file system, where the game reads them: all of them or none.
// The core's writeSet does the same on the desktop; it is not linked here, for it takes
// std::filesystem along, some 46 KB of the site's 1 MB, where a file system in memory
// that no one else writes needs only renames.
#include <emscripten.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "setmaker/picture.h"
#include "setmaker/picture_square.h"

namespace {

// The folder the game reads its files from: the page's file system's root.
constexpr const char* kFolder = "/";

std::unique_ptr<customset::SquareBuilder> g_builder;
int g_side = 0;
std::string g_text;  // why the last set was not written, for the page

// One file of the set on its way into place.
struct Step {
    std::string finalPath;
    std::string temporary;
    std::string backup;  // the file it replaces, moved aside until the whole set is in place
    bool placed = false;
};

[[noreturn]] void fail(const char* what)
{
    const std::string reason = std::string(what) + ": " + std::strerror(errno);
    throw customset::SetError(customset::Exit::CannotWrite, "cannot write the set: " + reason + "; nothing written",
                              "не удаётся записать набор: " + reason + "; ничего не записано");
}

void create(const std::string& path, const std::string& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wbx");
    if (!f)
        fail(path.c_str());
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !written) {
        std::remove(path.c_str());
        fail(path.c_str());
    }
}

// What was done is undone: the set's files moved back, the new ones removed.
void undo(std::vector<Step>& steps) noexcept
{
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        std::remove(step->placed ? step->finalPath.c_str() : step->temporary.c_str());
        if (!step->backup.empty())
            std::rename(step->backup.c_str(), step->finalPath.c_str());
    }
}

// The set into the folder, all of it or nothing: each file under a new name first, then
// each old one aside and the new one into its place; on a failure what was there stays.
void writeAll(const customset::Square& square)
{
    const auto names = customset::setFileNames();
    const auto files = customset::setFiles(square);
    std::vector<Step> steps;
    try {
        for (std::size_t i = 0; i < names.size(); ++i) {
            Step step{kFolder + names[i], std::string(kFolder) + "." + names[i] + ".new", {}, false};
            std::remove(step.temporary.c_str());
            create(step.temporary, files[i]);
            steps.push_back(step);
        }
        for (Step& step : steps) {
            if (std::FILE* old = std::fopen(step.finalPath.c_str(), "rb")) {
                std::fclose(old);
                const std::string backup = std::string(kFolder) + "." + step.finalPath.substr(1) + ".old";
                std::remove(backup.c_str());
                if (std::rename(step.finalPath.c_str(), backup.c_str()) != 0)
                    fail(step.finalPath.c_str());
                step.backup = backup;
            }
            if (std::rename(step.temporary.c_str(), step.finalPath.c_str()) != 0)
                fail(step.finalPath.c_str());
            step.placed = true;
        }
    } catch (...) {
        undo(steps);
        throw;
    }
    for (const Step& step : steps)
        if (!step.backup.empty())
            std::remove(step.backup.c_str());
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

// The set begun is given up; nothing was written.
extern "C" EMSCRIPTEN_KEEPALIVE void sdv_custom_cancel()
{
    g_builder.reset();
}

// Writes the set, replacing the one there, or nothing. Returns 0, or the set maker's exit
// code with its reason in sdv_custom_text().
extern "C" EMSCRIPTEN_KEEPALIVE int sdv_custom_finish()
{
    if (!g_builder)
        return static_cast<int>(customset::Exit::CannotWrite);
    const customset::Square square = g_builder->finish();
    g_builder.reset();
    try {
        writeAll(square);
    } catch (const customset::SetError& e) {
        g_text = e.russian();
        return static_cast<int>(e.code());
    }
    return 0;
}

// Why the last set was not written, in Russian.
extern "C" EMSCRIPTEN_KEEPALIVE const char* sdv_custom_text()
{
    return g_text.c_str();
}
