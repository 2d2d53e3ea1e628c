// The media player's front, the same on every system: the file name, opening by
// reading and decoding the file, and the errors. The sound itself is the back end's
// device (openPlayerDevice).
#include "platform/media_player.h"

#include "platform/backend_hooks.h"
#include "platform/exception.h"
#include "platform/sound_file.h"

namespace platform {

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
    m_device = detail::openPlayerDevice(m_fileName, detail::readSoundFile(m_fileName));
}

void TMediaPlayer::close()
{
    m_device.reset();
}

void TMediaPlayer::play()
{
    if (!m_device)
        throw EMCIDeviceError(detail::kNoDeviceOpen);
    m_device->play();
}

bool TMediaPlayer::isOpen() const
{
    return m_device != nullptr;
}

bool TMediaPlayer::playing() const
{
    return m_device != nullptr && m_device->playing();
}

}  // namespace platform
