// The click and success sounds, and their switch.
#include "sound/sounds.h"

#include "platform/media_player.h"
#include "platform/menu.h"

namespace sound {

GameSounds::GameSounds(platform::TMediaPlayer& player) : m_player(player) {}

void GameSounds::click()
{
    m_player.play();
}

// The name goes back to the click file without an open, so the sound now playing is not replaced;
// reloadClick does the opening.
void GameSounds::success()
{
    m_player.setFileName(kSuccessFile);
    m_player.open();
    m_player.play();
    m_player.setFileName(kClickFile);
}

// Needed after success, and it opens without playing.
void GameSounds::reloadClick()
{
    m_player.setFileName(kClickFile);
    m_player.open();
}

void toggle(platform::TMenuItem& item, std::int32_t& soundon)
{
    if (item.checked()) {
        soundon = 0;
        item.setChecked(false);
    } else {
        item.setChecked(true);
        soundon = 1;
    }
}

}  // namespace sound
