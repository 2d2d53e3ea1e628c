// The sound output every media player plays through: one SDL device, mixed from the
// sounds that are playing, opened by a thread of its own and shut down after them.
#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

#include "platform/backend_hooks.h"

namespace platform::detail {

class AudioOutput;

// An open file's sound, interleaved at kOutputRate and kOutputChannels, and how far
// it has played. Its output is started by the first play, on another thread, so a play
// returns at once; the sound then starts as soon as the output is there, from its start.
class MixedSound final : public PlayerDevice {
public:
    explicit MixedSound(std::vector<float> samples);
    ~MixedSound() override;  // stops the sound

    void play() override;
    bool playing() override;

private:
    friend class AudioOutput;
    using Clock = std::chrono::steady_clock;

    // All but the samples belong to the output's lock.
    const std::vector<float> m_samples;
    std::size_t m_position = 0;  // the next sample to play
    bool m_running = false;
    bool m_listed = false;  // among the output's sounds
    // Where the clock took over, on a machine without an output.
    Clock::time_point m_startedAt;
    std::size_t m_startedFrom = 0;
};

// How long the output stays open after the last sound, for the next one to start at once.
void setOutputLingerForTesting(std::chrono::milliseconds linger);

// While held, the output is not opened: a sound that asks for it waits.
void holdOutputForTesting(bool held);

}  // namespace platform::detail
