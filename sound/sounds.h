// The click and success sounds over the main window's media player, and their switch.
#pragma once

#include <cstdint>

#include "core/board.h"

namespace platform {
class TMediaPlayer;
class TMenuItem;
}

namespace sound {

inline constexpr const char* kClickFile = "click.wav";
inline constexpr const char* kSuccessFile = "success.wav";

class GameSounds final : public core::Sounds {
public:
    explicit GameSounds(platform::TMediaPlayer& player);

    void click() override;
    // The player stays open on the success sound until the next reload, so
    // further moves of the same game play it too.
    void success() override;
    void reloadClick();

private:
    platform::TMediaPlayer& m_player;
};

// The sound switch: the menu item's check mark and soundon change together.
void toggle(platform::TMenuItem& item, std::int32_t& soundon);

}  // namespace sound
