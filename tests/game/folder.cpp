// The game-level tests' folder of game files.
#include "tests/game/folder.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <random>

#include "tests/game_driver.h"

namespace test {

namespace {

// Writes the low `bytes` bytes of value, least significant first, as both BMP and WAV store their
// numbers: put(out, 54, 4) gives 36 00 00 00 in hex.
void put(std::ofstream& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.put(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

// A 24-bit bottom-up BMP of one colour.
void writeBmp(const std::filesystem::path& path, int width, int height, std::uint32_t rgb)
{
    std::ofstream out(path, std::ios::binary);
    // BMP rows are padded to a multiple of four bytes: a width of 50 needs 150, and (150 + 3) & ~3
    // gives 152, so two zero bytes end each row.
    const int rowBytes = (width * 3 + 3) & ~3;
    out.write("BM", 2);
    // 54 is the 14-byte file header plus the 40-byte info header, so it is also the offset of the
    // pixels written below.
    put(out, static_cast<std::uint32_t>(54 + rowBytes * height), 4);
    put(out, 0, 4);
    put(out, 54, 4);
    put(out, 40, 4);
    put(out, static_cast<std::uint32_t>(width), 4);
    put(out, static_cast<std::uint32_t>(height), 4);
    put(out, 1, 2);
    put(out, 24, 2);
    put(out, 0, 4);
    put(out, static_cast<std::uint32_t>(rowBytes * height), 4);
    put(out, 2835, 4);
    put(out, 2835, 4);
    put(out, 0, 4);
    put(out, 0, 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Pixels are stored blue, green, red, so the low byte of 0xRRGGBB goes first.
            out.put(static_cast<char>(rgb & 0xff));
            out.put(static_cast<char>((rgb >> 8) & 0xff));
            out.put(static_cast<char>((rgb >> 16) & 0xff));
        }
        for (int pad = width * 3; pad < rowBytes; ++pad)
            out.put('\0');
    }
}

// 16-bit mono PCM at 22050 Hz: a short tone.
void writeWav(const std::filesystem::path& path, int milliseconds)
{
    std::ofstream out(path, std::ios::binary);
    const int rate = 22050;
    // Multiplying before dividing keeps the fraction of a second: 20 ms gives 441 samples.
    const int samples = rate * milliseconds / 1000;
    out.write("RIFF", 4);
    // The RIFF size leaves out its own eight bytes: 4 for "WAVE", 24 for the fmt chunk and 8 for
    // the data header make 36, plus two bytes a sample.
    put(out, static_cast<std::uint32_t>(36 + samples * 2), 4);
    out.write("WAVEfmt ", 8);
    put(out, 16, 4);
    put(out, 1, 2);
    put(out, 1, 2);
    put(out, rate, 4);
    put(out, rate * 2, 4);
    put(out, 2, 2);
    put(out, 16, 2);
    out.write("data", 4);
    put(out, static_cast<std::uint32_t>(samples * 2), 4);
    for (int i = 0; i < samples; ++i)
        put(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(8000 * std::sin(i * 0.2))), 2);
}

GameFolder::GameFolder() : m_previous(std::filesystem::current_path())
{
    std::random_device random;
    // The counter keeps folders of one process apart even if the random numbers repeat.
    static int made = 0;
    m_path = std::filesystem::temp_directory_path() /
             ("sdv-game-" + std::to_string(random()) + "-" + std::to_string(++made));
    std::filesystem::create_directories(m_path);
    writeBmp(m_path / "classall.bmp", 100, 100, 0xc8c8c8);
    for (const char* set : {"car", "reef", "custom"}) {
        for (int k = 1; k <= 15; ++k)
            writeBmp(m_path / (set + std::to_string(k) + ".bmp"), 50, 50, tileColor(k));
        writeBmp(m_path / (std::string(set) + "all.bmp"), 100, 100, 0x0a141e);
    }
    writeWav(m_path / "click.wav");
    writeWav(m_path / "success.wav", 2000);  // still playing when a test looks
    // From here on, relative file names resolve inside the folder; m_previous was taken before
    // this change.
    std::filesystem::current_path(m_path);
}

GameFolder::~GameFolder()
{
    // Errors go into a code that is dropped, so that cleaning up doesn't throw out of the
    // destructor.
    std::error_code ignored;
    // Leave the folder before deleting it, since Windows won't remove a process's current
    // directory.
    std::filesystem::current_path(m_previous, ignored);
    std::filesystem::remove_all(m_path, ignored);
}

void GameFolder::remove(const std::string& name)
{
    std::ifstream in(m_path / name, std::ios::binary);
    m_removed[name] = std::string(std::istreambuf_iterator<char>(in), {});
    // Windows may refuse to delete a file that is still open, so the stream is closed first.
    in.close();
    std::filesystem::remove(m_path / name);
}

void GameFolder::restore(const std::string& name)
{
    const auto bytes = m_removed.find(name);
    // A name that wasn't removed, or was already restored, changes nothing.
    if (bytes == m_removed.end())
        return;
    std::ofstream(m_path / name, std::ios::binary) << bytes->second;
    m_removed.erase(bytes);
}

void GameFolder::rename(const std::string& from, const std::string& to)
{
    std::filesystem::rename(m_path / from, m_path / to);
}

}  // namespace test
