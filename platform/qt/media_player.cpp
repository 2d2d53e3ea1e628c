// The media player: a decoded WAV in memory, fed to an SDL audio device by its callback.
#include "platform/media_player.h"

#include "platform/exception.h"
#include "platform/qt/sdl_library.h"
#include "platform/sound_file.h"
#include "platform/wav_decoder.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <span>
#include <vector>

namespace platform {

namespace {

constexpr Uint16 kBufferFrames = 512;  // about 11 ms, so a click starts at once

// How long the output stays open after a sound has ended, for the next click to start at once.
constexpr int kOutputLingerMs = 5000;

using Clock = std::chrono::steady_clock;

// SDL takes no signals and starts no video; a machine without SDL, or where audio
// fails to start, is tried once and then plays silently: null then. An open output
// implies it is not null.
const detail::SdlFunctions* startedAudio()
{
    static const detail::SdlFunctions* const started = []() -> const detail::SdlFunctions* {
        const detail::SdlFunctions* sdl = detail::sdl();
        if (sdl == nullptr)
            return nullptr;
        sdl->setHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        return sdl->initSubSystem(SDL_INIT_AUDIO) == 0 ? sdl : nullptr;
    }();
    return started;
}

}  // namespace

namespace detail {

class PlayerDevice {
public:
    std::vector<float> samples;  // interleaved at detail::kOutputRate
    std::size_t position = 0;    // the next sample to play
    bool running = false;

    // Open from just after the first play until a while after the sound. 0 while
    // playing when the machine has no audio output: the clock then moves the position.
    SDL_AudioDeviceID output = 0;
    bool outputTried = false;
    QTimer opener;  // opens the output once the handler that asked for a sound is done
    QTimer linger;
    Clock::time_point startedAt;
    std::size_t startedFrom = 0;

    PlayerDevice()
    {
        opener.setSingleShot(true);
        opener.setInterval(0);
        QObject::connect(&opener, &QTimer::timeout, &opener, [this] {
            openOutput();
            lingerAfterSound();
        });
        linger.setSingleShot(true);
        QObject::connect(&linger, &QTimer::timeout, &linger, [this] { closeOutputWhenQuiet(); });
    }

    ~PlayerDevice()
    {
        if (output != 0)
            startedAudio()->closeAudioDevice(output);  // waits for the callback to return
    }

    // Audio starts on the first play, not at open: a started SDL audio keeps a
    // hotplug thread waking ten times a second, and an open device is fed
    // silence every buffer, which a game waiting on its setup screen does not need.
    void openOutput()
    {
        if (outputTried)
            return;
        outputTried = true;
        const detail::SdlFunctions* sdl = startedAudio();
        if (sdl == nullptr)
            return;
        SDL_AudioSpec wanted{};
        wanted.freq = detail::kOutputRate;
        wanted.format = AUDIO_F32SYS;
        wanted.channels = detail::kOutputChannels;
        wanted.samples = kBufferFrames;
        wanted.callback = &PlayerDevice::fill;
        wanted.userdata = this;
        // SDL converts to whatever the hardware takes; a device that cannot be
        // opened leaves the player silent rather than failing.
        output = sdl->openAudioDevice(nullptr, 0, &wanted, nullptr, 0);
        if (output != 0)
            sdl->pauseAudioDevice(output, 0);  // silence until played
    }

    // An open output is fed silence every buffer; closed after the sound, a
    // waiting game costs nothing. Needs an event loop, as the game has.
    void lingerAfterSound()
    {
        if (output == 0 || !QCoreApplication::instance())
            return;
        const std::size_t frames = (samples.size() - position) / detail::kOutputChannels;
        linger.start(static_cast<int>(frames * 1000 / detail::kOutputRate) + kOutputLingerMs);
    }

    void closeOutputWhenQuiet()
    {
        if (output == 0)
            return;
        const detail::SdlFunctions* sdl = startedAudio();
        sdl->lockAudioDevice(output);
        const bool quiet = !running;
        sdl->unlockAudioDevice(output);
        if (!quiet) {
            lingerAfterSound();
            return;
        }
        sdl->closeAudioDevice(output);
        output = 0;
        outputTried = false;
    }

    // On SDL's audio thread, with the device locked.
    static void SDLCALL fill(void* self, Uint8* stream, int length)
    {
        PlayerDevice& d = *static_cast<PlayerDevice*>(self);
        float* out = reinterpret_cast<float*>(stream);
        const std::size_t wanted = static_cast<std::size_t>(length) / sizeof(float);
        std::size_t copied = 0;
        if (d.running) {
            copied = std::min(wanted, d.samples.size() - d.position);
            std::copy_n(d.samples.data() + d.position, copied, out);
            d.position += copied;
            d.running = d.position < d.samples.size();
        }
        std::fill(out + copied, out + wanted, 0.0f);
    }

    void advanceSilently()
    {
        if (output != 0 || !outputTried || !running)
            return;
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
            Clock::now() - startedAt);
        const auto played = static_cast<std::size_t>(
            elapsed.count() * detail::kOutputRate / 1000000 * detail::kOutputChannels);
        position = std::min(samples.size(), startedFrom + played);
        running = position < samples.size();
    }
};

}  // namespace detail

namespace {

class DeviceLock {
public:
    explicit DeviceLock(SDL_AudioDeviceID output) : m_output(output)
    {
        if (m_output != 0)
            startedAudio()->lockAudioDevice(m_output);
    }
    ~DeviceLock()
    {
        if (m_output != 0)
            startedAudio()->unlockAudioDevice(m_output);
    }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    SDL_AudioDeviceID m_output;
};

}  // namespace

TMediaPlayer::TMediaPlayer() = default;

TMediaPlayer::~TMediaPlayer() = default;

std::string TMediaPlayer::fileName() const
{
    return m_fileName;
}

void TMediaPlayer::setFileName(std::string_view name)
{
    m_fileName = name;
}

void TMediaPlayer::open()
{
    close();
    auto device = std::make_unique<detail::PlayerDevice>();
    device->samples = detail::readSoundFile(m_fileName);
    m_device = std::move(device);
}

void TMediaPlayer::close()
{
    m_device.reset();
}

void TMediaPlayer::play()
{
    if (!m_device)
        throw EMCIDeviceError(detail::kNoDeviceOpen);
    detail::PlayerDevice& d = *m_device;
    // Opening the output takes milliseconds; with an event loop running, the
    // move the sound belongs to reaches the screen first.
    if (!d.outputTried && QCoreApplication::instance())
        d.opener.start();
    else
        d.openOutput();
    DeviceLock lock(d.output);
    d.advanceSilently();
    if (d.running)
        return;
    if (d.position >= d.samples.size())
        d.position = 0;
    d.running = true;
    d.startedAt = Clock::now();
    d.startedFrom = d.position;
    d.lingerAfterSound();
}

bool TMediaPlayer::isOpen() const
{
    return m_device != nullptr;
}

bool TMediaPlayer::playing() const
{
    if (!m_device)
        return false;
    DeviceLock lock(m_device->output);
    m_device->advanceSilently();
    return m_device->running;
}

}  // namespace platform
