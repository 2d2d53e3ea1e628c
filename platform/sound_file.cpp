// Reads a sound file by name, for every back end's media player.
#include "platform/sound_file.h"

#include "platform/exception.h"
#include "platform/file_lookup.h"
#include "platform/file_system.h"
#include "platform/wav_decoder.h"

#include <string>
#include <utility>
#include <vector>

namespace platform::detail {

std::vector<float> readSoundFile(const std::string& fileName)
{
    // A name saved in another letter case is found too.
    const std::string found = findFile(fileName);
    const EntryKind kind = fileName.empty() ? EntryKind::none : entryKind(found);
    if (kind == EntryKind::none)
        throw EMCIDeviceError(kFileNotFound);
    if (kind == EntryKind::folder)
        throw EMCIDeviceError(kCannotOpenFile);  // some systems open a folder as a file
    FileBytes file = readWholeFile(found, kMaxSoundFileSize);
    switch (file.status) {
    case FileBytes::Status::ok: break;
    case FileBytes::Status::cannotOpen: throw EMCIDeviceError(kCannotOpenFile);
    case FileBytes::Status::tooLarge: throw EMCIDeviceError(kNotPlayable);
    case FileBytes::Status::readError: throw EMCIDeviceError(kCannotOpenFile);
    }
    const std::vector<std::byte> bytes = std::move(file.bytes);
    return decodeWav(bytes);
}

}  // namespace platform::detail
