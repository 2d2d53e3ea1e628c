// A hidden media player that plays one WAV file at a time through SDL2 audio.
#pragma once

#include <QString>
#include <memory>

namespace platform {

class TMediaPlayer {
public:
    TMediaPlayer();
    ~TMediaPlayer();  // closes the device
    TMediaPlayer(const TMediaPlayer&) = delete;
    TMediaPlayer& operator=(const TMediaPlayer&) = delete;

    QString fileName() const;
    void setFileName(const QString& name);  // opens nothing

    // Closes the open device (stopping its sound), then opens the named file and
    // waits until it is ready. Throws EMCIDeviceError with a multimedia error text
    // when the file is missing or not a WAV it can play; the device stays closed then.
    // A machine with no audio output still opens and checks the file, then plays silently.
    void open();
    void close();

    // Throws EMCIDeviceError "No MCI device open" when no device is open. Otherwise
    // starts from the current position, or from the start when the last playback
    // reached the end; a sound still playing is left to go on. Returns at once.
    void play();

    bool isOpen() const;
    bool playing() const;

private:
    struct Device;
    QString m_fileName;
    std::unique_ptr<Device> m_device;
};

}  // namespace platform
