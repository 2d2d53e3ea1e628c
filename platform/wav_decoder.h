// Decoding of WAV files into the one sample format the media player plays.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace platform::detail {

constexpr int kOutputRate = 48000;
constexpr int kOutputChannels = 2;

// The error for a file that is not a WAV the player can play.
inline constexpr char kNotPlayable[] =
    "The specified file cannot be played on the specified MCI device. "
    "The file may be corrupt, or not in the correct format.";

// Longest sound decoded; a header promising more is refused before anything is allocated.
constexpr int kMaxSeconds = 60;

// Interleaved stereo float samples at kOutputRate. Throws EMCIDeviceError with the
// "cannot be played" text for anything that is not a WAV it can play.
std::vector<float> decodeWav(std::span<const std::byte> bytes);

}  // namespace platform::detail
