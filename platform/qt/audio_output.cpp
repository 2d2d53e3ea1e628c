// The sound output: one SDL device fed by its callback from the sounds that are playing,
// and the thread that starts and stops SDL's audio around them.
//
// Nothing of SDL runs while the game is quiet. Started audio keeps a device-watching
// thread that wakes the process ten times a second, and an open device is fed every
// buffer, so both last only from the first sound until a while after the last one. Every
// step of that is slow, and none may hold up the handler that asked for a sound: loading
// SDL takes milliseconds, starting its audio and opening a device a few more, and
// stopping it up to a tenth of a second, which it spends waiting for that thread. So a
// thread of the output's own does them, and a play only hands its sound over.
#include "platform/qt/audio_output.h"

#include "platform/qt/sdl_library.h"
#include "platform/wav_decoder.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#ifdef __linux__
#include <pthread.h>
#endif

namespace platform::detail {

namespace {

constexpr Uint16 kBufferFrames = 512;  // about 11 ms, so a sound starts at once

// The output stays open this long after the last sound, for moves in quick succession;
// an open device is fed every buffer, about ninety wake-ups a second, so the program is
// quiet again half a second after a move.
constexpr std::chrono::milliseconds kLinger{500};

// A machine whose output failed tries again no sooner than this after the failure.
constexpr std::chrono::milliseconds kRetryAfter{5000};

using Clock = std::chrono::steady_clock;

Clock::duration lengthOf(std::size_t samples)
{
    const auto frames = static_cast<long long>(samples / kOutputChannels);
    return std::chrono::microseconds(frames * 1000000 / kOutputRate);
}

}  // namespace

class AudioOutput {
public:
    static AudioOutput& instance()
    {
        static AudioOutput output;
        return output;
    }

    // Closes the output at exit; a sound still playing ends there.
    ~AudioOutput()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quitting = true;
        }
        m_wake.notify_one();
        if (m_worker.joinable())
            m_worker.join();
    }

    void play(MixedSound& sound)
    {
        std::lock_guard lock(m_mutex);
        const Clock::time_point now = Clock::now();
        if (m_state == State::Silent && now >= m_quietAt && now >= m_retryAt) {
            // Long quiet: the next sound tries for an output again, it may have come.
            for (MixedSound* each : m_sounds)
                advanceSilently(*each, now);
            m_state = State::Closed;
        }
        advanceSilently(sound, now);
        if (sound.m_running)
            return;
        if (sound.m_position >= sound.m_samples.size())
            sound.m_position = 0;
        sound.m_running = true;
        sound.m_startedAt = now;
        sound.m_startedFrom = sound.m_position;
        if (!sound.m_listed) {
            m_sounds.push_back(&sound);
            sound.m_listed = true;
        }
        m_quietAt = std::max(m_quietAt, now + lengthOf(sound.m_samples.size() - sound.m_position) + m_linger);
        if (m_state == State::Closed) {
            m_state = State::Opening;
            if (!m_worker.joinable())
                m_worker = std::thread([this] { run(); });
            m_wake.notify_one();
        }
    }

    bool playing(MixedSound& sound)
    {
        std::lock_guard lock(m_mutex);
        advanceSilently(sound, Clock::now());
        return sound.m_running;
    }

    void remove(MixedSound& sound)
    {
        std::lock_guard lock(m_mutex);
        std::erase(m_sounds, &sound);
        sound.m_listed = false;
    }

    void setLinger(std::chrono::milliseconds linger)
    {
        std::lock_guard lock(m_mutex);
        m_linger = linger;
    }

    void hold(bool held)
    {
        {
            std::lock_guard lock(m_mutex);
            m_held = held;
        }
        m_wake.notify_one();
    }

private:
    enum class State {
        Closed,   // SDL's audio is not started
        Opening,  // the worker starts it and opens the device; the sounds wait
        Open,     // the callback plays the sounds
        Silent,   // no output could be opened: the sounds play by the clock
        Closing,  // the worker closes the device and stops SDL's audio
    };

    // The worker. It waits without a timeout while nothing is open, so a quiet game sleeps.
    void run()
    {
#ifdef __linux__
        pthread_setname_np(pthread_self(), "sdv-audio");  // told apart from the GUI thread in listings
#endif
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_state == State::Opening && !m_held && !m_quitting) {
                lock.unlock();
                const bool opened = openDevice();
                lock.lock();
                m_state = opened ? State::Open : State::Silent;
                if (!opened) {
                    // The sounds waited for the output; from here the clock plays them.
                    const Clock::time_point now = Clock::now();
                    m_retryAt = now + kRetryAfter;
                    for (MixedSound* sound : m_sounds) {
                        sound->m_startedAt = now;
                        sound->m_startedFrom = sound->m_position;
                    }
                }
            } else if (m_state == State::Open && (m_quitting || lingeredOut())) {
                m_state = State::Closing;
                lock.unlock();
                closeDevice();
                lock.lock();
                m_state = anyRunning() ? State::Opening : State::Closed;  // played while closing
            } else if (m_quitting) {
                return;
            } else if (m_state == State::Open) {
                m_wake.wait_until(lock, m_quietAt);
            } else {
                m_wake.wait(lock);
            }
        }
    }

    // Locked: whether the last sound and the linger after it are over. A sound that
    // started late, when the output came, moves the end on.
    bool lingeredOut()
    {
        const Clock::time_point now = Clock::now();
        for (const MixedSound* sound : m_sounds)
            if (sound->m_running)
                m_quietAt = std::max(m_quietAt, now + lengthOf(sound->m_samples.size() - sound->m_position) + m_linger);
        return now >= m_quietAt;
    }

    // On the worker, unlocked. SDL takes no signals and starts no video; a device that
    // cannot be opened leaves SDL's audio stopped and the sounds silent.
    bool openDevice()
    {
        m_sdl = sdl();
        if (m_sdl == nullptr)
            return false;
        m_sdl->setHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (m_sdl->initSubSystem(SDL_INIT_AUDIO) != 0) {
            reportSilence();
            return false;
        }
        SDL_AudioSpec wanted{};
        wanted.freq = kOutputRate;
        wanted.format = AUDIO_F32SYS;
        wanted.channels = kOutputChannels;
        wanted.samples = kBufferFrames;
        wanted.callback = &AudioOutput::fill;
        wanted.userdata = this;
        // SDL converts to whatever the hardware takes.
        m_device = m_sdl->openAudioDevice(nullptr, 0, &wanted, nullptr, 0);
        if (m_device == 0) {
            reportSilence();
            m_sdl->quitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        m_sdl->pauseAudioDevice(m_device, 0);
        return true;
    }

    // On the worker: once in the program's life, the reason it plays silent, in a line of
    // its own (the libraries' own messages are kept quiet).
    void reportSilence()
    {
        static std::atomic<bool> reported{false};
        if (reported.exchange(true))
            return;
        const char* reason = m_sdl->getError != nullptr ? m_sdl->getError() : nullptr;
        std::fprintf(stderr, "sdvigayki: no sound output, the game plays silent / нет вывода звука, игра идёт без звука (%s)\n",
                     reason != nullptr && *reason != '\0' ? reason : "SDL");
    }

    // On the worker, unlocked: the callback takes the lock.
    void closeDevice()
    {
        if (m_device == 0)
            return;
        m_sdl->closeAudioDevice(m_device);  // waits for the callback to return
        m_device = 0;
        m_sdl->quitSubSystem(SDL_INIT_AUDIO);
    }

    // On SDL's audio thread.
    static void SDLCALL fill(void* self, Uint8* stream, int length)
    {
        AudioOutput& output = *static_cast<AudioOutput*>(self);
        float* out = reinterpret_cast<float*>(stream);
        const std::size_t wanted = static_cast<std::size_t>(length) / sizeof(float);
        std::fill(out, out + wanted, 0.0f);
        std::lock_guard lock(output.m_mutex);
        int mixed = 0;
        for (MixedSound* sound : output.m_sounds) {
            if (!sound->m_running)
                continue;
            const std::size_t n = std::min(wanted, sound->m_samples.size() - sound->m_position);
            const float* from = sound->m_samples.data() + sound->m_position;
            for (std::size_t i = 0; i < n; ++i)
                out[i] += from[i];
            sound->m_position += n;
            sound->m_running = sound->m_position < sound->m_samples.size();
            ++mixed;
        }
        if (mixed > 1)
            std::for_each(out, out + wanted, [](float& v) { v = std::clamp(v, -1.0f, 1.0f); });
    }

    // Locked. Without an output the position follows the clock.
    void advanceSilently(MixedSound& sound, Clock::time_point now)
    {
        if (m_state != State::Silent || !sound.m_running)
            return;
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - sound.m_startedAt);
        const auto played = static_cast<std::size_t>(elapsed.count() * kOutputRate / 1000000 * kOutputChannels);
        sound.m_position = std::min(sound.m_samples.size(), sound.m_startedFrom + played);
        sound.m_running = sound.m_position < sound.m_samples.size();
    }

    bool anyRunning() const
    {
        return std::any_of(m_sounds.begin(), m_sounds.end(), [](const MixedSound* s) { return s->m_running; });
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_worker;
    State m_state = State::Closed;
    bool m_quitting = false;
    bool m_held = false;
    std::chrono::milliseconds m_linger = kLinger;
    std::vector<MixedSound*> m_sounds;  // those played since they were opened
    Clock::time_point m_quietAt;          // the end of the last sound, and the linger after it
    Clock::time_point m_retryAt;          // when a failed output may be tried again
    // The worker's alone.
    const SdlFunctions* m_sdl = nullptr;
    SDL_AudioDeviceID m_device = 0;
};

MixedSound::MixedSound(std::vector<float> samples) : m_samples(std::move(samples)) {}

MixedSound::~MixedSound()
{
    if (m_listed)
        AudioOutput::instance().remove(*this);
}

void MixedSound::play()
{
    AudioOutput::instance().play(*this);
}

// m_listed changes only in the player's own calls.
bool MixedSound::playing()
{
    return m_listed && AudioOutput::instance().playing(*this);
}

std::unique_ptr<PlayerDevice> openPlayerDevice(const std::string&, std::vector<float> samples)
{
    return std::make_unique<MixedSound>(std::move(samples));
}

void setOutputLingerForTesting(std::chrono::milliseconds linger)
{
    AudioOutput::instance().setLinger(linger);
}

void holdOutputForTesting(bool held)
{
    AudioOutput::instance().hold(held);
}

}  // namespace platform::detail
