// The media player's device: a decoded WAV handed to the page's Web Audio graph as a buffer.
#include <emscripten.h>

#include "platform/backend_hooks.h"
#include "platform/wav_decoder.h"
#include "platform/web/web.h"

EM_JS(void, sdv_js_sound_open, (int element, const char* name, const float* samples, int frames, int channels,
                                int rate),
      { SDV.soundOpen(element, UTF8ToString(name), HEAPF32.subarray(samples >> 2, (samples >> 2) + frames * channels),
                      frames, channels, rate); });
EM_JS(void, sdv_js_sound_close, (int element), { SDV.soundClose(element); });
EM_JS(void, sdv_js_sound_play, (int element), { SDV.soundPlay(element); });
EM_JS(bool, sdv_js_sound_playing, (int element), { return SDV.soundPlaying(element); });

namespace platform::detail {

namespace {

// The sound as the page holds it; closing it stops it.
class PageSound final : public PlayerDevice {
public:
    PageSound(const std::string& name, const std::vector<float>& samples) : m_element(newElement())
    {
        const int frames = static_cast<int>(samples.size() / kOutputChannels);
        sdv_js_sound_open(m_element, name.c_str(), samples.data(), frames, kOutputChannels, kOutputRate);
    }
    ~PageSound() override { sdv_js_sound_close(m_element); }

    void play() override { sdv_js_sound_play(m_element); }
    bool playing() override { return sdv_js_sound_playing(m_element); }

private:
    const int m_element;
};

}  // namespace

std::unique_ptr<PlayerDevice> openPlayerDevice(const std::string& fileName, std::vector<float> samples)
{
    return std::make_unique<PageSound>(fileName, samples);
}

}  // namespace platform::detail
