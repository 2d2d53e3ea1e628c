// Fuzz entry for WAV decoding: any bytes give a sound within the length cap, in the
// output's range, or the "cannot be played" error.
#include "platform/exception.h"
#include "platform/wav_decoder.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace platform::detail;
    try {
        const std::vector<float> samples = decodeWav(std::as_bytes(std::span(data, size)));
        const std::size_t most = std::size_t{kMaxSeconds} * kOutputRate * kOutputChannels;
        if (samples.size() > most || samples.size() % kOutputChannels != 0)
            std::abort();
        for (const float sample : samples)
            if (!(sample >= -1.0f && sample <= 1.0f))  // a NaN fails this too
                std::abort();
    } catch (const platform::EMCIDeviceError&) {
        // The error report shows it; any other exception escapes and fails the run.
    }
    return 0;
}
