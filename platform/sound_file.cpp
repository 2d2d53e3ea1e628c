// Reads a sound file by name with the standard library, for every back end's media player.
#include "platform/sound_file.h"

#include "platform/exception.h"
#include "platform/wav_decoder.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace platform::detail {

std::vector<float> readSoundFile(const std::string& fileName)
{
    std::filesystem::path path;
    try {
        // From UTF-8 on every system: a narrow name would be in the ANSI code page on Windows.
        path = std::filesystem::path(std::u8string(fileName.begin(), fileName.end()));
    } catch (const std::exception&) {
        throw EMCIDeviceError(kFileNotFound);  // not UTF-8, so no file has that name
    }
    std::error_code error;
    if (fileName.empty() || !std::filesystem::exists(path, error))
        throw EMCIDeviceError(kFileNotFound);
    if (std::filesystem::is_directory(path, error))
        throw EMCIDeviceError(kCannotOpenFile);  // some systems open a directory as a file
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        throw EMCIDeviceError(kCannotOpenFile);
    const std::streamoff size = file.tellg();
    if (size < 0 || !file.seekg(0))
        throw EMCIDeviceError(kCannotOpenFile);
    if (size > kMaxSoundFileSize)
        throw EMCIDeviceError(kNotPlayable);
    std::vector<std::byte> bytes(static_cast<std::size_t>(size));
    if (!file.read(reinterpret_cast<char*>(bytes.data()), size))
        throw EMCIDeviceError(kCannotOpenFile);
    return decodeWav(bytes);
}

}  // namespace platform::detail
