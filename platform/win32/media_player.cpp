// The media player's device over winmm's wave output: the decoded WAV in memory as 16-bit
// stereo PCM, written to the device in one buffer from the current position.
#include <algorithm>
#include <cmath>

#include "platform/backend_hooks.h"
#include "platform/wav_decoder.h"
#include "platform/win32/backend.h"
#include "platform/win32/winmm.h"

namespace platform {

namespace detail {

namespace {

// How long the output stays open after a sound has ended, for the next click to start at once.
constexpr std::chrono::milliseconds kOutputLinger{5000};

std::vector<std::int16_t> toPcm16(const std::vector<float>& samples)
{
    std::vector<std::int16_t> pcm(samples.size());
    std::transform(samples.begin(), samples.end(), pcm.begin(), [](float s) {
        const float clamped = std::clamp(s, -1.0f, 1.0f);
        return static_cast<std::int16_t>(std::lround(clamped * 32767.0f));
    });
    return pcm;
}

}  // namespace

class WaveOutSound final : public PlayerDevice {
public:
    using Clock = std::chrono::steady_clock;

    explicit WaveOutSound(const std::vector<float>& samples) : m_pcm(toPcm16(samples)) {}

    ~WaveOutSound() override
    {
        if (ApplicationImpl* app = ApplicationImpl::current()) {
            app->cancel(m_opener);
            app->cancel(m_linger);
        }
        closeOutput();
    }

    void play() override
    {
        update();
        if (m_running)
            return;  // a sound still playing goes on
        if (m_position >= m_pcm.size())
            m_position = 0;
        m_running = true;
        m_startedAt = Clock::now();
        m_startedFrom = m_position;
        if (m_output != nullptr) {
            start();
        } else if (!m_outputTried) {
            // Opening the device takes a while; with a loop running, the move the sound
            // belongs to reaches the screen first.
            ApplicationImpl* app = ApplicationImpl::current();
            if (app == nullptr) {
                openAndStart();
            } else if (m_opener == 0) {
                m_opener = app->soon([this] {
                    m_opener = 0;
                    openAndStart();
                });
            }
        }
        lingerAfterSound();
    }

    bool playing() override
    {
        update();
        return m_running;
    }

private:
    // The device is opened on the first play, not at open: a game waiting on its
    // setup screen keeps no device busy.
    void openAndStart()
    {
        m_outputTried = true;
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = kOutputChannels;
        format.nSamplesPerSec = kOutputRate;
        format.wBitsPerSample = 16;
        format.nBlockAlign = static_cast<WORD>(format.nChannels * format.wBitsPerSample / 8);
        format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
        HWAVEOUT output = nullptr;
        // No winmm, no device, or one that refuses the format: the player plays silently.
        const Winmm& wave = winmm();
        if (wave.loaded() && wave.waveOutGetNumDevs() > 0 &&
            wave.waveOutOpen(&output, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) == MMSYSERR_NOERROR)
            m_output = output;
        if (m_output != nullptr && m_running)
            start();
        lingerAfterSound();
    }

    void start()
    {
        m_header = WAVEHDR{};
        m_header.lpData = reinterpret_cast<LPSTR>(m_pcm.data() + m_position);
        m_header.dwBufferLength = static_cast<DWORD>((m_pcm.size() - m_position) * sizeof(std::int16_t));
        if (m_header.dwBufferLength == 0 ||
            winmm().waveOutPrepareHeader(m_output, &m_header, sizeof m_header) != MMSYSERR_NOERROR)
            return;
        if (winmm().waveOutWrite(m_output, &m_header, sizeof m_header) != MMSYSERR_NOERROR) {
            // A refusal is ignored: the sound goes by the clock, unheard.
            winmm().waveOutUnprepareHeader(m_output, &m_header, sizeof m_header);
            return;
        }
        m_written = true;
    }

    // Where the sound has got to: the device says when it is done; without one the
    // clock moves the position.
    void update()
    {
        if (!m_running)
            return;
        if (m_written) {
            if (m_header.dwFlags & WHDR_DONE) {
                winmm().waveOutUnprepareHeader(m_output, &m_header, sizeof m_header);
                m_written = false;
                m_position = m_pcm.size();
                m_running = false;
            }
            return;
        }
        if (!m_outputTried)
            return;  // the device is about to open and start from the position
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - m_startedAt);
        const auto played = static_cast<std::size_t>(elapsed.count()) * kOutputRate / 1000000 * kOutputChannels;
        m_position = std::min(m_pcm.size(), m_startedFrom + played);
        m_running = m_position < m_pcm.size();
    }

    // An open device is closed a while after the sound has ended.
    void lingerAfterSound()
    {
        ApplicationImpl* app = ApplicationImpl::current();
        if (m_output == nullptr || app == nullptr)
            return;
        app->cancel(m_linger);
        const std::size_t frames = (m_pcm.size() - std::min(m_position, m_pcm.size())) / kOutputChannels;
        const std::chrono::milliseconds left{static_cast<long long>(frames) * 1000 / kOutputRate};
        m_linger = app->after(left + kOutputLinger, [this] {
            m_linger = 0;
            closeWhenQuiet();
        });
    }

    void closeWhenQuiet()
    {
        update();
        if (m_running) {
            lingerAfterSound();
            return;
        }
        closeOutput();
        m_outputTried = false;
    }

    void closeOutput()
    {
        if (m_output == nullptr)
            return;
        winmm().waveOutReset(m_output);
        if (m_written)
            winmm().waveOutUnprepareHeader(m_output, &m_header, sizeof m_header);
        m_written = false;
        winmm().waveOutClose(m_output);
        m_output = nullptr;
    }

    std::vector<std::int16_t> m_pcm;  // interleaved stereo at kOutputRate
    std::size_t m_position = 0;       // the next sample to play
    bool m_running = false;
    Clock::time_point m_startedAt;
    std::size_t m_startedFrom = 0;

    HWAVEOUT m_output = nullptr;
    bool m_outputTried = false;
    WAVEHDR m_header{};
    bool m_written = false;
    ApplicationImpl::CallbackId m_opener = 0;
    ApplicationImpl::CallbackId m_linger = 0;
};

std::unique_ptr<PlayerDevice> openPlayerDevice(const std::string&, std::vector<float> samples)
{
    return std::make_unique<WaveOutSound>(samples);
}

}  // namespace detail

}  // namespace platform
