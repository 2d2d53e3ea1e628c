// Fuzz entry for WAV decoding: any bytes give a sound within the length cap or the
// "cannot be played" error.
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
        // The resampler may round a frame or two past the exact length.
        const std::size_t most = (std::size_t{kMaxSeconds} * kOutputRate + 16) * kOutputChannels;
        if (samples.size() > most || samples.size() % kOutputChannels != 0)
            std::abort();
    } catch (const platform::EMCIDeviceError&) {
        // The error report shows it; any other exception escapes and fails the run.
    }
    return 0;
}
