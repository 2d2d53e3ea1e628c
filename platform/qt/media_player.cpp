// The media player: a decoded WAV in memory, played through the sound output.
#include "platform/media_player.h"

#include "platform/exception.h"
#include "platform/qt/audio_output.h"
#include "platform/sound_file.h"

namespace platform {

// The device pointer is the whole open state: open() fills it from the named file, close() empties
// it, and play() throws while it is null.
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
    // Dropping the old device before the read means that a readSoundFile that throws leaves the
    // player closed, not holding the previous sound.
    close();
    m_device = std::make_unique<detail::PlayerDevice>(detail::readSoundFile(m_fileName));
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
    return m_device && m_device->playing();
}

}  // namespace platform
