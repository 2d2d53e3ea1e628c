// A hidden media player that plays one WAV file at a time.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform {

namespace detail {
class PlayerDevice;
}

class TMediaPlayer {
public:
    TMediaPlayer();
    ~TMediaPlayer();  // closes the device
    TMediaPlayer(const TMediaPlayer&) = delete;
    TMediaPlayer& operator=(const TMediaPlayer&) = delete;

    std::string fileName() const;
    void setFileName(std::string_view name);  // opens nothing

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
    std::string m_fileName;
    std::unique_ptr<detail::PlayerDevice> m_device;
};

}  // namespace platform
