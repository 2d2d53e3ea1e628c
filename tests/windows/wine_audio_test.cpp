// The test run's sound capture: what winmm plays under Wine lands, sample for sample,
// in the WAV files named by SDV_WINE_AUDIO_FILE (scripts/wine_tests.sh).
#include <windows.h>
#include <mmsystem.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<char> wavFile(const std::vector<std::int16_t>& samples)
{
    std::vector<char> bytes;
    auto put = [&bytes](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<char>(value >> (8 * i)));
    };
    const auto dataBytes = static_cast<std::uint32_t>(2 * samples.size());
    bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
    put(36 + dataBytes, 4);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4);
    put(1, 2);            // PCM
    put(1, 2);            // mono
    put(22050, 4);
    put(2 * 22050, 4);
    put(2, 2);
    put(16, 2);
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    put(dataBytes, 4);
    for (std::int16_t s : samples)
        put(static_cast<std::uint16_t>(s), 2);
    return bytes;
}

std::uint32_t readU32(const std::vector<char>& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The samples of a WAV file: its data chunk.
std::vector<char> wavData(const std::vector<char>& bytes)
{
    for (std::size_t at = 12; at + 8 <= bytes.size(); at += 8 + ((readU32(bytes, at + 4) + 1) & ~1u)) {
        const std::uint32_t size = readU32(bytes, at + 4);
        if (std::string(&bytes[at], 4) == "data" && at + 8 + size <= bytes.size())
            return {bytes.begin() + static_cast<std::ptrdiff_t>(at + 8),
                    bytes.begin() + static_cast<std::ptrdiff_t>(at + 8 + size)};
    }
    return {};
}

std::vector<char> fileBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The capture's folder as this program sees it: Wine maps the Unix root to drive Z:.
fs::path captureFolder()
{
    const char* file = std::getenv("SDV_WINE_AUDIO_FILE");
    if (!file)
        return {};
    std::string path = std::string("Z:") + file;
    return fs::path(path).parent_path();
}

std::set<fs::path> filesIn(const fs::path& folder)
{
    std::set<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.insert(entry.path());
    return files;
}

TEST(WineAudioCapture, HoldsExactlyTheSamplesPlayed)
{
    const fs::path folder = captureFolder();
    ASSERT_FALSE(folder.empty()) << "SDV_WINE_AUDIO_FILE is not set: run under scripts/wine_tests.sh";
    std::vector<std::int16_t> samples(2205);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>((i % 50) * 1000 - 25000);
    const std::vector<char> wav = wavFile(samples);
    const std::set<fs::path> before = filesIn(folder);

    ASSERT_TRUE(PlaySoundW(reinterpret_cast<LPCWSTR>(wav.data()), nullptr, SND_MEMORY | SND_SYNC));

    // Other tests may play at the same time, so one of the new files must be ours.
    const std::vector<char> expected = wavData(wav);
    ASSERT_EQ(expected.size(), 2 * samples.size());
    bool found = false;
    for (const fs::path& file : filesIn(folder))
        if (!before.count(file) && wavData(fileBytes(file)) == expected)
            found = true;
    EXPECT_TRUE(found) << "no new file in " << folder.string() << " holds the samples played";
}

}  // namespace
