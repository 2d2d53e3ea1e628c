// The media player's states, the WAV flavours it plays, its errors, and what reaches the output.
#include "platform/media_player.h"

#include "platform/exception.h"
#include "platform/qt/sdl_library.h"
#include "platform/wav_decoder.h"

#include <QCoreApplication>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#ifdef __linux__
#include <dlfcn.h>
#endif

namespace fs = std::filesystem;
using platform::TMediaPlayer;

namespace {

const std::string kNoDevice = "No MCI device open";
const std::string kNotFound =
    "The specified file cannot be found. Make sure the path and filename are correct.";
const std::string kNotPlayable =
    "The specified file cannot be played on the specified MCI device. "
    "The file may be corrupt, or not in the correct format.";

// The levels every fixture holds on its channels: left, then right.
constexpr double kLeft = 0.5;
constexpr double kRight = -0.25;

// Little-endian bytes of a file under construction.
class Le {
public:
    Le& u8(std::uint64_t v) { m_bytes.push_back(static_cast<char>(v & 0xFF)); return *this; }
    Le& u16(std::uint64_t v) { return u8(v).u8(v >> 8); }
    Le& u24(std::uint64_t v) { return u16(v).u8(v >> 16); }
    Le& u32(std::uint64_t v) { return u16(v).u16(v >> 16); }
    Le& id(const char* fourcc) { m_bytes.append(fourcc, 4); return *this; }
    Le& raw(const std::string& bytes) { m_bytes += bytes; return *this; }
    Le& zeros(std::size_t n) { m_bytes.append(n, '\0'); return *this; }
    operator std::string() const { return m_bytes; }

private:
    std::string m_bytes;
};

std::string chunk(const char* id, const std::string& body)
{
    Le c;
    c.id(id).u32(body.size()).raw(body);
    if (body.size() % 2 != 0)
        c.u8(0);
    return c;
}

std::string riffWave(const std::string& chunks)
{
    return Le().id("RIFF").u32(4 + chunks.size()).id("WAVE").raw(chunks);
}

std::string fmtBody(unsigned tag, unsigned channels, unsigned rate, unsigned bits,
                    unsigned blockAlign, const std::string& extra = {})
{
    Le f;
    f.u16(tag).u16(channels).u32(rate).u32(std::uint64_t{rate} * blockAlign).u16(blockAlign).u16(bits);
    if (!extra.empty())
        f.u16(extra.size()).raw(extra);
    return f;
}

std::string wav(const std::string& fmt, const std::string& data)
{
    return riffWave(chunk("fmt ", fmt) + chunk("data", data));
}

double level(unsigned channel)
{
    return channel == 0 ? kLeft : kRight;
}

// Integer PCM (8-bit unsigned, wider signed) or float, each channel at its level.
std::string pcmData(unsigned bits, bool isFloat, unsigned channels, int frames)
{
    Le d;
    for (int i = 0; i < frames; ++i) {
        for (unsigned c = 0; c < channels; ++c) {
            const double v = level(c);
            if (isFloat && bits == 64) {
                std::uint64_t u;
                std::memcpy(&u, &v, 8);
                d.u32(u).u32(u >> 32);
            } else if (isFloat) {
                const float f = static_cast<float>(v);
                std::uint32_t u;
                std::memcpy(&u, &f, 4);
                d.u32(u);
            } else if (bits == 8) {
                d.u8(static_cast<std::uint64_t>(128 + v * 128));
            } else {
                const auto s = static_cast<std::int64_t>(std::ldexp(v, static_cast<int>(bits) - 1));
                const auto u = static_cast<std::uint64_t>(s);
                if (bits == 16)
                    d.u16(u);
                else if (bits == 24)
                    d.u24(u);
                else
                    d.u32(u);
            }
        }
    }
    return d;
}

std::string pcmWav(unsigned bits, unsigned channels, unsigned rate, int frames)
{
    return wav(fmtBody(1, channels, rate, bits, channels * bits / 8),
               pcmData(bits, false, channels, frames));
}

std::string floatWav(unsigned bits, unsigned channels, int frames)
{
    return wav(fmtBody(3, channels, 48000, bits, channels * bits / 8),
               pcmData(bits, true, channels, frames));
}

// 48 stereo frames of 32-bit float at these levels.
std::string floatFrames(float left, float right)
{
    Le d;
    for (int i = 0; i < 48; ++i)
        for (const float f : {left, right}) {
            std::uint32_t u;
            std::memcpy(&u, &f, 4);
            d.u32(u);
        }
    return wav(fmtBody(3, 2, 48000, 32, 8), d);
}

// 48 stereo frames of 8-bit A-law (tag 6) or µ-law (tag 7) with these codes.
std::string companded(unsigned tag, unsigned left, unsigned right)
{
    Le d;
    for (int i = 0; i < 48; ++i)
        d.u8(left).u8(right);
    return wav(fmtBody(tag, 2, 48000, 8, 2), d);
}

// WAVE_FORMAT_EXTENSIBLE around a plain format tag.
std::string extensibleWav(unsigned tag, unsigned bits, unsigned channels, int frames)
{
    const std::string extra = Le()
                                  .u16(bits)
                                  .u32(channels == 1 ? 0x4 : 0x3)
                                  .u32(tag)
                                  .u16(0x0000)
                                  .u16(0x0010)
                                  .raw(std::string("\x80\x00\x00\xAA\x00\x38\x9B\x71", 8));
    return wav(fmtBody(0xFFFE, channels, 48000, bits, channels * bits / 8, extra),
               pcmData(bits, tag == 3, channels, frames));
}

// IMA ADPCM blocks whose first sample is each channel's level and whose zero codes at
// step index 0 keep it there.
std::string imaWav(unsigned channels, unsigned rate, int blocks, unsigned perBlock)
{
    const unsigned blockAlign = 4 * channels + (perBlock - 1) / 2 * channels;
    Le data;
    for (int b = 0; b < blocks; ++b) {
        for (unsigned c = 0; c < channels; ++c)
            data.u16(static_cast<std::uint64_t>(static_cast<std::int64_t>(level(c) * 32768))).u8(0).u8(0);
        data.zeros(blockAlign - 4 * channels);
    }
    return wav(fmtBody(0x11, channels, rate, 4, blockAlign, Le().u16(perBlock)), data);
}

// MS ADPCM blocks on the first standard predictor (the last sample again) with zero
// codes, so each channel holds its level.
std::string msAdpcmWav(unsigned channels, unsigned rate, int blocks, unsigned bytesPerChannel)
{
    const unsigned blockAlign = (7 + bytesPerChannel) * channels;
    const unsigned perBlock = 2 + bytesPerChannel * 2;
    Le extra;
    extra.u16(perBlock).u16(7);
    const int coefficients[7][2] = {{256, 0}, {512, -256}, {0, 0},      {192, 64},
                                    {240, 0}, {460, -208}, {392, -232}};
    for (const auto& pair : coefficients)
        extra.u16(static_cast<std::uint64_t>(pair[0])).u16(static_cast<std::uint64_t>(pair[1]));
    Le data;
    for (int b = 0; b < blocks; ++b) {
        for (unsigned c = 0; c < channels; ++c)
            data.u8(0);  // predictor
        for (unsigned c = 0; c < channels; ++c)
            data.u16(16);  // delta
        for (int sample = 0; sample < 2; ++sample)
            for (unsigned c = 0; c < channels; ++c)
                data.u16(static_cast<std::uint64_t>(static_cast<std::int64_t>(level(c) * 32768)));
        data.zeros(bytesPerChannel * channels);
    }
    return wav(fmtBody(2, channels, rate, 4, blockAlign, extra), data);
}

// A square wave of 48-frame periods at ±0.5, stereo, at the output rate.
constexpr int kSquareFrames = 2400;  // 50 ms

float squareSample(int frame)
{
    return frame % 48 < 24 ? 0.5f : -0.5f;
}

std::string squareWav(int frames = kSquareFrames)
{
    Le data;
    for (int i = 0; i < frames; ++i)
        data.u16(static_cast<std::uint16_t>(squareSample(i) > 0 ? 16384 : -16384))
            .u16(static_cast<std::uint16_t>(squareSample(i) > 0 ? 16384 : -16384));
    return wav(fmtBody(1, 2, 48000, 16, 4), data);
}

std::vector<float> decode(const std::string& file)
{
    return platform::detail::decodeWav(std::as_bytes(std::span(file.data(), file.size())));
}

std::string errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const platform::EMCIDeviceError& e) {
        return e.what();
    }
    return "(no error)";
}

#ifdef __linux__
bool sdlLoaded()
{
    void* handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr)
        dlclose(handle);
    return handle != nullptr;
}
#endif

// Polls; the sounds in these tests last a few tens of milliseconds.
bool stopsWithin(const TMediaPlayer& player, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (player.playing()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class MediaPlayer : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "media_player_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_previousDir = fs::current_path();
        fs::current_path(m_dir);
    }

    void TearDown() override { removeDir(); }

    void removeDir()
    {
        fs::current_path(m_previousDir);
        fs::remove_all(m_dir);
    }

    static void write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(name, std::ios::binary) << bytes;
    }

    // Runs body in a fresh process whose SDL audio starts on the given driver;
    // body returns what went wrong, or nothing.
    void inFreshProcess(const char* driver, const std::function<std::string()>& body)
    {
        EXPECT_EXIT(
            {
                qputenv("SDL_AUDIODRIVER", driver);
                qputenv("SDL_DISKAUDIOFILE", (m_dir / "output.raw").string().c_str());
                const std::string failure = body();
                removeDir();
                std::fputs(failure.c_str(), stderr);
                std::_Exit(failure.empty() ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }

    std::vector<float> diskOutput() const
    {
        std::ifstream in(m_dir / "output.raw", std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        std::vector<float> samples(bytes.size() / sizeof(float));
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
        return samples;
    }

    // The frames of the disk output that are not silence, compared with a square wave
    // of `frames` played `times` times over, from its start each time.
    std::string squaresHeard(int frames, int times) const
    {
        const std::vector<float> out = diskOutput();
        std::vector<float> heard;
        for (std::size_t i = 0; i + 1 < out.size(); i += 2)
            if (out[i] != 0.0f || out[i + 1] != 0.0f)
                heard.insert(heard.end(), {out[i], out[i + 1]});
        if (heard.size() != static_cast<std::size_t>(2 * frames * times))
            return "heard " + std::to_string(heard.size() / 2) + " frames of sound, not " +
                   std::to_string(frames * times);
        for (std::size_t i = 0; i < heard.size(); ++i)
            if (heard[i] != squareSample(static_cast<int>(i / 2 % frames)))
                return "frame " + std::to_string(i / 2) + " differs from the square wave";
        return {};
    }

    fs::path m_dir;
    fs::path m_previousDir;
};

TEST_F(MediaPlayer, SettingTheFileNameOpensNothing)
{
    TMediaPlayer player;
    player.setFileName("missing.wav");
    EXPECT_FALSE(player.isOpen());
    EXPECT_EQ(errorOf([&] { player.play(); }), kNoDevice);
}

TEST_F(MediaPlayer, OpensPlaysAndCloses)
{
    write("click.wav", pcmWav(16, 1, 22050, 220));
    TMediaPlayer player;
    player.setFileName("click.wav");
    player.open();
    EXPECT_TRUE(player.isOpen());
    EXPECT_FALSE(player.playing());
    player.play();
    player.play();
    ASSERT_TRUE(stopsWithin(player, std::chrono::milliseconds(500)));
    player.play();  // after the end: plays again rather than failing
    player.close();
    EXPECT_FALSE(player.isOpen());
    EXPECT_EQ(errorOf([&] { player.play(); }), kNoDevice);
}

TEST_F(MediaPlayer, OpenClosesTheDeviceItHad)
{
    write("click.wav", pcmWav(16, 1, 22050, 22050));
    write("success.wav", pcmWav(8, 2, 11025, 110));
    TMediaPlayer player;
    player.setFileName("click.wav");
    player.open();
    player.play();
    player.setFileName("success.wav");
    player.open();  // the second-long click stops here
    EXPECT_TRUE(player.isOpen());
    EXPECT_FALSE(player.playing());
}

// A failed open leaves no device, so the next play reports it.
TEST_F(MediaPlayer, FailedOpenClosesTheDevice)
{
    const std::string good = pcmWav(16, 2, 44100, 441);
    const std::string fmt16 = fmtBody(1, 2, 44100, 16, 4);
    struct Bad {
        const char* what;
        std::string bytes;
        std::string error;
    };
    const Bad cases[] = {
        {"missing", {}, kNotFound},
        {"empty", "", kNotPlayable},
        {"text", "just some text, not a sound\n", kNotPlayable},
        {"other RIFF", riffWave(chunk("avih", std::string(56, '\0'))).replace(8, 4, "AVI "),
         kNotPlayable},
        {"header only", good.substr(0, 12), kNotPlayable},
        {"truncated data", good.substr(0, good.size() - 100), kNotPlayable},
        {"huge data length", riffWave(chunk("fmt ", fmt16) + std::string(Le().id("data").u32(0xFFFFFFF0).zeros(64))),
         kNotPlayable},
        {"no data chunk", riffWave(chunk("fmt ", fmt16)), kNotPlayable},
        {"no format chunk", riffWave(chunk("data", std::string(64, '\0'))), kNotPlayable},
        {"short format", wav(fmt16.substr(0, 14), std::string(64, '\0')), kNotPlayable},
        {"zero channels", wav(fmtBody(1, 0, 44100, 16, 4), std::string(64, '\0')), kNotPlayable},
        {"rate 0", wav(fmtBody(1, 2, 0, 16, 4), std::string(64, '\0')), kNotPlayable},
        {"rate 4 GHz", wav(fmtBody(1, 2, 0xFFFFFFFF, 16, 4), std::string(64, '\0')), kNotPlayable},
        {"12-bit", wav(fmtBody(1, 1, 44100, 12, 2), std::string(64, '\0')), kNotPlayable},
        {"64-bit integer", wav(fmtBody(1, 1, 44100, 64, 8), std::string(64, '\0')), kNotPlayable},
        {"16-bit float", wav(fmtBody(3, 1, 44100, 16, 2), std::string(64, '\0')), kNotPlayable},
        {"block of part of a frame", wav(fmtBody(1, 2, 44100, 16, 3), std::string(64, '\0')),
         kNotPlayable},
        {"block align 0", wav(fmtBody(1, 2, 44100, 16, 0), std::string(64, '\0')), kNotPlayable},
        {"A-law frame over two blocks", wav(fmtBody(6, 2, 44100, 8, 1), std::string(64, '\0')),
         kNotPlayable},
        {"MP3", wav(fmtBody(0x55, 2, 44100, 0, 1), std::string(64, '\0')), kNotPlayable},
        {"ADPCM block beyond its size", wav(fmtBody(0x11, 1, 22050, 4, 256, Le().u16(65535)),
                                            std::string(256, '\0')),
         kNotPlayable},
        {"longer than a minute", pcmWav(8, 1, 4000, 241000), kNotPlayable},
        {"rate below 4 kHz", pcmWav(8, 1, 2000, 100), kNotPlayable},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.what);
        write("click.wav", good);
        fs::remove("bad.wav");
        if (c.error != kNotFound)
            write("bad.wav", c.bytes);
        TMediaPlayer player;
        player.setFileName("click.wav");
        player.open();
        player.setFileName("bad.wav");
        EXPECT_EQ(errorOf([&] { player.open(); }), c.error);
        EXPECT_FALSE(player.isOpen());
        EXPECT_EQ(errorOf([&] { player.play(); }), kNoDevice);
    }
}

// Each flavour decodes to its levels at the output rate, and opens and plays.
TEST_F(MediaPlayer, PlaysCommonWavFlavours)
{
    // A file of n channels holds kLeft on its first and kRight on all others. Mono plays
    // on both sides; more than two are mixed down with the front left weighing w on
    // the left, so the left hears 0.75 w - 0.25 and the right, whose weights sum to
    // one, kRight.
    constexpr double kMono = kLeft;
    auto leftOfMix = [](double w) { return 0.75 * w - 0.25; };
    struct Flavour {
        const char* what;
        std::string bytes;
        double left;
        double right;
        long frames;  // at the file's own rate
        unsigned rate;
    };
    const Flavour flavours[] = {
        {"8-bit mono", pcmWav(8, 1, 48000, 480), kMono, kMono, 480, 48000},
        {"16-bit stereo", pcmWav(16, 2, 48000, 480), kLeft, kRight, 480, 48000},
        {"24-bit stereo", pcmWav(24, 2, 48000, 480), kLeft, kRight, 480, 48000},
        {"32-bit stereo", pcmWav(32, 2, 48000, 480), kLeft, kRight, 480, 48000},
        {"float stereo", floatWav(32, 2, 480), kLeft, kRight, 480, 48000},
        {"64-bit float stereo", floatWav(64, 2, 480), kLeft, kRight, 480, 48000},
        {"float beyond full scale is clipped", floatFrames(1.5f, -3.0f), 1.0, -1.0, 48, 48000},
        {"float NaN is silence, infinity full scale",
         floatFrames(std::nanf(""), -INFINITY), 0.0, -1.0, 48, 48000},
        {"A-law full scale", companded(6, 0xAA, 0x2A), 32256.0 / 32768, -32256.0 / 32768, 48, 48000},
        {"A-law smallest step", companded(6, 0xD5, 0x55), 8.0 / 32768, -8.0 / 32768, 48, 48000},
        {"µ-law full scale", companded(7, 0x80, 0x00), 32124.0 / 32768, -32124.0 / 32768, 48, 48000},
        {"µ-law half scale", companded(7, 0x8F, 0x0F), 16764.0 / 32768, -16764.0 / 32768, 48, 48000},
        {"2.1", pcmWav(16, 3, 48000, 480), leftOfMix(0.8), kRight, 480, 48000},
        {"quad", pcmWav(16, 4, 48000, 480), leftOfMix(0.421), kRight, 480, 48000},
        {"4.1", pcmWav(16, 5, 48000, 480), leftOfMix(0.374222), kRight, 480, 48000},
        {"5.1", pcmWav(16, 6, 48000, 480), leftOfMix(0.294545), kRight, 480, 48000},
        {"6.1", pcmWav(24, 7, 48000, 480), leftOfMix(0.247385), kRight, 480, 48000},
        {"7.1", pcmWav(32, 8, 48000, 480), leftOfMix(0.211867), kRight, 480, 48000},
        {"8 kHz", pcmWav(16, 1, 8000, 800), kMono, kMono, 800, 8000},
        {"11025 Hz", pcmWav(8, 2, 11025, 1102), kLeft, kRight, 1102, 11025},
        {"22050 Hz", pcmWav(16, 2, 22050, 2205), kLeft, kRight, 2205, 22050},
        {"44100 Hz", pcmWav(16, 2, 44100, 4410), kLeft, kRight, 4410, 44100},
        {"96 kHz", pcmWav(24, 2, 96000, 9600), kLeft, kRight, 9600, 96000},
        {"5.1 at 44100 Hz", pcmWav(16, 6, 44100, 4410), leftOfMix(0.294545), kRight, 4410, 44100},
        {"extensible 16-bit", extensibleWav(1, 16, 2, 480), kLeft, kRight, 480, 48000},
        {"extensible float", extensibleWav(3, 32, 1, 480), kMono, kMono, 480, 48000},
        {"extensible 5.1", extensibleWav(1, 16, 6, 480), leftOfMix(0.294545), kRight, 480, 48000},
        {"IMA ADPCM mono", imaWav(1, 22050, 4, 505), kMono, kMono, 4 * 505, 22050},
        {"IMA ADPCM stereo", imaWav(2, 22050, 4, 505), kLeft, kRight, 4 * 505, 22050},
        {"MS ADPCM mono", msAdpcmWav(1, 22050, 4, 249), kMono, kMono, 4 * 500, 22050},
        {"MS ADPCM stereo", msAdpcmWav(2, 44100, 4, 249), kLeft, kRight, 4 * 500, 44100},
        {"list and fact chunks first, odd sizes",
         riffWave(chunk("LIST", Le().id("INFO").id("ISFT").u32(3).raw("abc")) +
                  chunk("fact", Le().u32(481)) +
                  chunk("fmt ", fmtBody(1, 1, 48000, 8, 1)) + chunk("data", pcmData(8, false, 1, 481)) +
                  "junk"),
         kMono, kMono, 481, 48000},
    };
    for (const Flavour& f : flavours) {
        SCOPED_TRACE(f.what);
        const std::vector<float> out = decode(f.bytes);
        const double frames = static_cast<double>(f.frames) * platform::detail::kOutputRate / f.rate;
        const double outFrames = static_cast<double>(out.size()) / 2;
        EXPECT_NEAR(outFrames, frames, f.rate == 48000 ? 0 : frames * 0.01 + 2);
        ASSERT_GE(out.size(), 4u);
        const std::size_t middle = out.size() / 4 * 2;
        EXPECT_NEAR(out[middle], f.left, 0.001);
        EXPECT_NEAR(out[middle + 1], f.right, 0.001);

        write("sound.wav", f.bytes);
        TMediaPlayer player;
        player.setFileName("sound.wav");
        player.open();
        player.play();
    }
}

// A ramp resampled to the output rate stays on its line: frame j of the output lies
// at j × rate / 48000 frames into the file.
TEST(WavDecoder, ResamplingKeepsTheTimeline)
{
    for (const unsigned rate : {8000u, 32000u, 44100u, 96000u}) {
        SCOPED_TRACE(rate);
        const int frames = static_cast<int>(rate / 100);
        Le data;
        for (int i = 0; i < frames; ++i)
            data.u16(static_cast<std::uint64_t>(i * 4)).u16(static_cast<std::uint64_t>(-i * 4));
        const std::vector<float> out = decode(wav(fmtBody(1, 2, rate, 16, 4), data));
        ASSERT_EQ(out.size(), 2u * 480);
        for (std::size_t j = 0; j + 1 < out.size() / 2; ++j) {
            const double at = static_cast<double>(j) * rate / platform::detail::kOutputRate;
            if (at > frames - 1)
                break;
            ASSERT_NEAR(out[2 * j], at * 4 / 32768, 1e-6) << "frame " << j;
            ASSERT_NEAR(out[2 * j + 1], -at * 4 / 32768, 1e-6) << "frame " << j;
        }
    }
}

TEST_F(MediaPlayer, SoundReachesTheOutput)
{
    inFreshProcess("disk", [&]() -> std::string {
        write("square.wav", squareWav());
        TMediaPlayer player;
        player.setFileName("square.wav");
        player.open();
        player.play();
        if (!stopsWithin(player, std::chrono::milliseconds(500)))
            return "the sound did not end";
        player.close();
        return squaresHeard(kSquareFrames, 1);
    });
}

// Plays again and again through the first half of a 200 ms sound: playback never runs
// ahead of the clock, so each of those plays finds the sound still going.
TEST_F(MediaPlayer, PlayWhilePlayingGoesOn)
{
    inFreshProcess("disk", [&]() -> std::string {
        write("square.wav", squareWav(4 * kSquareFrames));
        TMediaPlayer player;
        player.setFileName("square.wav");
        player.open();
        player.play();
        const auto half = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        while (std::chrono::steady_clock::now() < half) {
            player.play();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!stopsWithin(player, std::chrono::milliseconds(500)))
            return "the sound did not end";
        player.close();
        return squaresHeard(4 * kSquareFrames, 1);
    });
}

TEST_F(MediaPlayer, PlayAfterTheEndStartsAgain)
{
    inFreshProcess("disk", [&]() -> std::string {
        write("square.wav", squareWav());
        TMediaPlayer player;
        player.setFileName("square.wav");
        player.open();
        for (int time = 0; time < 2; ++time) {
            player.play();
            if (!stopsWithin(player, std::chrono::milliseconds(500)))
                return "the sound did not end";
        }
        player.close();
        return squaresHeard(kSquareFrames, 2);
    });
}

// With an event loop, as in the game, play() leaves opening the output to the loop,
// so the move the click belongs to is painted first; the whole sound still plays.
TEST_F(MediaPlayer, WithAnEventLoopTheOutputOpensAfterTheCaller)
{
#ifdef __linux__
    inFreshProcess("disk", [&]() -> std::string {
        int argc = 1;
        char name[] = "media_player_tests";
        char* argv[] = {name, nullptr};
        QCoreApplication loop(argc, argv);
        write("square.wav", squareWav());
        TMediaPlayer player;
        player.setFileName("square.wav");
        player.open();
        player.play();
        if (sdlLoaded())
            return "the output opened inside play()";
        if (!stopsWithin(player, std::chrono::milliseconds(500)))
            return "the sound did not end";
        player.close();
        return squaresHeard(kSquareFrames, 1);
    });
#else
    GTEST_SKIP() << "reads what the dynamic linker has loaded";
#endif
}

// SDL, and the libraries it pulls in, are loaded by the first ADPCM file or the first
// play; a game that opens its PCM click at start-up has not loaded them.
TEST_F(MediaPlayer, LoadsSdlOnFirstNeed)
{
#ifdef __linux__
    write("click.wav", pcmWav(16, 1, 22050, 220));
    write("ima.wav", imaWav(1, 22050, 4, 505));
    struct Need {
        const char* what;
        const char* file;
        bool plays;
    };
    for (const Need need : {Need{"ADPCM", "ima.wav", false}, Need{"play", "click.wav", true}}) {
        SCOPED_TRACE(need.what);
        inFreshProcess("dummy", [&]() -> std::string {
            TMediaPlayer player;
            player.setFileName("click.wav");
            player.open();
            player.setFileName(need.file);
            player.open();
            if (sdlLoaded() != !need.plays)
                return need.plays ? "loaded by opening" : "ADPCM decoded without SDL";
            player.play();
            return sdlLoaded() ? "" : "played without SDL";
        });
    }
#else
    GTEST_SKIP() << "reads what the dynamic linker has loaded";
#endif
}

// No audio output, from a missing driver or a missing SDL: files are still checked,
// and sounds play silently for their length. ADPCM, which SDL decodes, is then not
// playable.
TEST_F(MediaPlayer, WithoutAudioOutputPlaysSilently)
{
    struct Machine {
        const char* what;
        const char* driver;
        const char* library;  // null for SDL's own
    };
    for (const Machine m : {Machine{"no driver", "no_such_driver", nullptr},
                            Machine{"no SDL", "dummy", "no-such-sdl"}}) {
        SCOPED_TRACE(m.what);
        inFreshProcess(m.driver, [&]() -> std::string {
            if (m.library != nullptr)
                platform::detail::setSdlLibraryForTesting(m.library);
            write("ima.wav", imaWav(1, 22050, 4, 505));
            write("long.wav", pcmWav(8, 1, 8000, 16000));
            write("short.wav", pcmWav(8, 1, 8000, 80));
            write("bad.wav", "not a sound");
            TMediaPlayer player;
            player.setFileName("ima.wav");
            if ((errorOf([&] { player.open(); }) == kNotPlayable) != (m.library != nullptr))
                return "ADPCM opens exactly when SDL is there";
            player.setFileName("missing.wav");
            if (errorOf([&] { player.open(); }) != kNotFound)
                return "a missing file opened";
            player.setFileName("bad.wav");
            if (errorOf([&] { player.open(); }) != kNotPlayable)
                return "a bad file opened";
            player.setFileName("long.wav");
            player.open();
            player.play();
            player.play();
            if (!player.playing())
                return "a two-second sound is not playing";
            player.setFileName("short.wav");
            player.open();
            player.play();
            if (!stopsWithin(player, std::chrono::milliseconds(500)))
                return "a 10 ms sound did not end";
            player.play();
#ifdef __linux__
            if (m.library != nullptr && sdlLoaded())
                return "SDL loaded after all";
#endif
            return {};
        });
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    testing::InitGoogleTest(&argc, argv);
    // The driver tests start SDL afresh in a child that runs only them.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    return RUN_ALL_TESTS();
}
