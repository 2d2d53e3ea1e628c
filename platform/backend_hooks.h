// What each back end supplies to the platform code every system shares
// (application.cpp, media_player.cpp here): the parts that talk to the system.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform::detail {

class ApplicationImpl;
struct ApplicationImplDeleter;

// The system's side of the application object (the toolkit's application, the owner
// window, the page's hooks), made before anything else of the program and destroyed
// after its forms. The arguments are the program's, for a toolkit that reads them.
std::unique_ptr<ApplicationImpl, ApplicationImplDeleter> makeApplicationImpl(int& argc, char** argv);

// The standard error report on this system: modal, a stop icon and one OK, over the
// active window of the program.
void showStopBox(const std::string& caption, const std::string& text);  // UTF-8

// One open sound on the system's output, behind TMediaPlayer; destroying it stops it.
class PlayerDevice {
public:
    PlayerDevice() = default;
    virtual ~PlayerDevice() = default;
    PlayerDevice(const PlayerDevice&) = delete;
    PlayerDevice& operator=(const PlayerDevice&) = delete;

    // From the current position, or from the start when the last playback reached the
    // end; a sound still playing goes on. Returns at once.
    virtual void play() = 0;
    virtual bool playing() = 0;
};

// The device for a file's sound, already read and decoded: interleaved samples at
// kOutputRate and kOutputChannels (platform/wav_decoder.h). Throws nothing for a
// machine without an output: the sound then plays silently, by the clock.
std::unique_ptr<PlayerDevice> openPlayerDevice(const std::string& fileName, std::vector<float> samples);

}  // namespace platform::detail
