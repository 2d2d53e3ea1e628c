// The media player's states, its open and play rules, what reaches the output, and when SDL loads.
#include "platform/media_player.h"

#include "platform/exception.h"
#include "platform/qt/audio_output.h"
#include "platform/qt/sdl_library.h"
#include "platform/wav_decoder.h"
#include "tests/support/mci_error.h"
#include "tests/support/wav_bytes.h"

#include <QCoreApplication>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <chrono>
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

using namespace wavtest;

const std::string kNoDevice = "No MCI device open";
const std::string kNotFound =
    "The specified file cannot be found. Make sure the path and filename are correct.";
const std::string kNotPlayable =
    "The specified file cannot be played on the specified MCI device. "
    "The file may be corrupt, or not in the correct format.";

// Silence in 8-bit or 16-bit PCM: the player's tests care for its length only.
std::string pcmWav(unsigned bits, unsigned channels, unsigned rate, int frames)
{
    const std::size_t size = static_cast<std::size_t>(frames) * channels * bits / 8;
    return wav(fmtBody(1, channels, rate, bits, channels * bits / 8),
               std::string(size, bits == 8 ? '\x80' : '\0'));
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

using test::errorOf;

#ifdef __linux__
bool sdlLoaded()
{
    void* handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr)
        dlclose(handle);
    return handle != nullptr;
}
#endif

// Whether SDL's audio is started, by SDL's own account; never while SDL is not loaded.
bool sdlAudioStarted()
{
#ifdef __linux__
    void* handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    const auto wasInit = reinterpret_cast<decltype(&SDL_WasInit)>(dlsym(handle, "SDL_WasInit"));
    const bool started = wasInit != nullptr && wasInit(SDL_INIT_AUDIO) != 0;
    dlclose(handle);
    return started;
#else
    return false;
#endif
}

// Polls until SDL's audio is started, or stopped.
bool audioWithin(bool started, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (sdlAudioStarted() != started) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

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
    // body returns what went wrong, or nothing. The output closes half a second
    // after the last sound, which writes out what the disk driver had.
    void inFreshProcess(const char* driver, const std::function<std::string()>& body)
    {
        EXPECT_EXIT(
            {
                qputenv("SDL_AUDIODRIVER", driver);
                qputenv("SDL_DISKAUDIOFILE", (m_dir / "output.raw").string().c_str());
                platform::detail::setOutputLingerForTesting(std::chrono::milliseconds(500));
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
        if (!audioWithin(false, std::chrono::seconds(5)))
            return "the output stayed open";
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

// A failed open leaves no device, so the next play reports it. Which error each kind of
// file gets is the decoder's and the sound file reader's, tested with them.
TEST_F(MediaPlayer, FailedOpenClosesTheDevice)
{
    struct Bad {
        const char* what;
        const char* bytes;  // null: no such file
        std::string error;
    };
    for (const Bad& c : {Bad{"missing", nullptr, kNotFound}, Bad{"text", "not a sound\n", kNotPlayable}}) {
        SCOPED_TRACE(c.what);
        write("click.wav", pcmWav(16, 2, 44100, 441));
        fs::remove("bad.wav");
        if (c.bytes != nullptr)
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

// SDL, and the libraries it pulls in, are loaded for the first play, by the output's
// own thread: a game that opens its click at start-up has not loaded them, and play()
// returns before they are. The sound waits for the output and then plays whole.
TEST_F(MediaPlayer, LoadsSdlForTheFirstPlayOffTheCaller)
{
#ifdef __linux__
    inFreshProcess("disk", [&]() -> std::string {
        write("square.wav", squareWav());
        TMediaPlayer player;
        player.setFileName("square.wav");
        player.open();
        if (sdlLoaded())
            return "loaded by opening";
        platform::detail::holdOutputForTesting(true);
        player.play();
        if (sdlLoaded())
            return "loaded by play()";
        if (!player.playing())
            return "not playing while the output opens";
        platform::detail::holdOutputForTesting(false);
        if (!stopsWithin(player, std::chrono::milliseconds(500)))
            return "the sound did not end";
        player.close();
        return squaresHeard(kSquareFrames, 1);
    });
#else
    GTEST_SKIP() << "reads what the dynamic linker has loaded";
#endif
}

// SDL's audio runs only around the sounds, since it keeps threads that wake the
// process: it starts with a play and stops a while after the last sound, or at once
// when the device cannot be opened (the sound then plays by the clock). The next play
// starts it again.
TEST_F(MediaPlayer, SdlAudioRunsOnlyAroundTheSounds)
{
#ifdef __linux__
    for (const bool opens : {true, false}) {
        SCOPED_TRACE(opens ? "working device" : "failing device");
        inFreshProcess("disk", [&]() -> std::string {
            if (!opens)
                qputenv("SDL_DISKAUDIOFILE", (m_dir / "no-such-folder" / "output.raw").string().c_str());
            platform::detail::setOutputLingerForTesting(std::chrono::milliseconds(50));
            write("square.wav", squareWav(4 * kSquareFrames));
            TMediaPlayer player;
            player.setFileName("square.wav");
            player.open();
            for (int time = 0; time < 2; ++time) {
                player.play();
                if (!player.playing())
                    return "not playing";
                if (opens && !audioWithin(true, std::chrono::seconds(5)))
                    return "SDL's audio did not start";
                if (!stopsWithin(player, std::chrono::seconds(5)))
                    return "the sound did not end";
                if (!audioWithin(false, std::chrono::seconds(5)))
                    return "SDL's audio did not stop";
            }
            return {};
        });
    }
#else
    GTEST_SKIP() << "asks SDL through the dynamic linker";
#endif
}

// No audio output, from a missing driver or a missing SDL: files are still checked,
// and sounds play silently for their length.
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
            write("long.wav", pcmWav(8, 1, 8000, 16000));
            write("short.wav", pcmWav(8, 1, 8000, 80));
            write("bad.wav", "not a sound");
            TMediaPlayer player;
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
