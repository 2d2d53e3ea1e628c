// A folder of small game files, the current directory while it lives: what the
// game-level tests play in, on every back end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace test {

// Files the game reads, written byte by byte.
void writeBmp(const std::filesystem::path& path, int width, int height, std::uint32_t rgb);
void writeWav(const std::filesystem::path& path, int milliseconds = 20);

// "classall.bmp" (0xc8c8c8), the pieces and previews (0x0a141e) of the car, reef and
// custom sets (piece k a solid tileColor(k)), a short "click.wav" and a "success.wav"
// that still plays when a test looks.
class GameFolder {
public:
    GameFolder();
    ~GameFolder();
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    void remove(const std::string& name);   // its bytes kept for restore()
    void restore(const std::string& name);  // put back as it was before remove()
    void rename(const std::string& from, const std::string& to);

private:
    std::filesystem::path m_path;
    std::filesystem::path m_previous;
    std::map<std::string, std::string> m_removed;
};

}  // namespace test
