// The media player: a decoded WAV handed to the page's Web Audio graph as a buffer.
#include "platform/media_player.h"

#include <emscripten.h>

#include <vector>

#include "platform/exception.h"
#include "platform/sound_file.h"
#include "platform/wav_decoder.h"
#include "platform/web/web.h"

EM_JS(void, sdv_js_sound_open, (int element, const char* name, const float* samples, int frames, int channels,
                                int rate),
      { SDV.soundOpen(element, UTF8ToString(name), HEAPF32.subarray(samples >> 2, (samples >> 2) + frames * channels),
                      frames, channels, rate); });
EM_JS(void, sdv_js_sound_close, (int element), { SDV.soundClose(element); });
EM_JS(void, sdv_js_sound_play, (int element), { SDV.soundPlay(element); });
EM_JS(bool, sdv_js_sound_playing, (int element), { return SDV.soundPlaying(element); });

namespace platform {

namespace detail {

// The sound as the page holds it; closing it stops it.
class PlayerDevice {
public:
    PlayerDevice(const std::string& name, const std::vector<float>& samples) : element(newElement())
    {
        const int frames = static_cast<int>(samples.size() / kOutputChannels);
        sdv_js_sound_open(element, name.c_str(), samples.data(), frames, kOutputChannels, kOutputRate);
    }
    ~PlayerDevice() { sdv_js_sound_close(element); }
    PlayerDevice(const PlayerDevice&) = delete;
    PlayerDevice& operator=(const PlayerDevice&) = delete;

    const int element;
};

}  // namespace detail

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
    const std::vector<float> samples = detail::readSoundFile(m_fileName);
    m_device = std::make_unique<detail::PlayerDevice>(m_fileName, samples);
}

void TMediaPlayer::close()
{
    m_device.reset();
}

void TMediaPlayer::play()
{
    if (!m_device)
        throw EMCIDeviceError(detail::kNoDeviceOpen);
    sdv_js_sound_play(m_device->element);
}

bool TMediaPlayer::isOpen() const
{
    return m_device != nullptr;
}

bool TMediaPlayer::playing() const
{
    return m_device && sdv_js_sound_playing(m_device->element);
}

}  // namespace platform
