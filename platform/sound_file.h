// Reading a sound file by name for the media player, with the multimedia errors.
#pragma once

#include <string>
#include <vector>

namespace platform::detail {

inline constexpr char kNoDeviceOpen[] = "No MCI device open";
inline constexpr char kFileNotFound[] =
    "The specified file cannot be found. Make sure the path and filename are correct.";
inline constexpr char kCannotOpenFile[] =
    "The specified file cannot be opened. Make sure it is not in use by another program "
    "and that you have permission to read it.";

// Far more than any sound of kMaxSeconds in a format the decoder takes.
constexpr long long kMaxSoundFileSize = 64 * 1024 * 1024;

// The file's sound as decodeWav gives it. Throws EMCIDeviceError: kFileNotFound when
// there is no such file, kCannotOpenFile when it cannot be read, and the decoder's
// kNotPlayable for anything else it cannot play.
std::vector<float> readSoundFile(const std::string& fileName);  // UTF-8

}  // namespace platform::detail
