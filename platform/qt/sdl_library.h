// The SDL functions the media player uses, found in the SDL library at run time.
#pragma once

#define SDL_MAIN_HANDLED  // our main stays ours where SDL would rename it
#include <SDL.h>          // for the types only: nothing links SDL

#include <string>

namespace platform::detail {

struct SdlFunctions {
    decltype(&SDL_SetHint) setHint;
    decltype(&SDL_InitSubSystem) initSubSystem;
    decltype(&SDL_QuitSubSystem) quitSubSystem;
    decltype(&SDL_OpenAudioDevice) openAudioDevice;
    decltype(&SDL_PauseAudioDevice) pauseAudioDevice;
    decltype(&SDL_CloseAudioDevice) closeAudioDevice;
    decltype(&SDL_GetError) getError;  // null where the library has none
};

// Loads SDL at the first call, which the sound output makes for the first sound, on a
// thread of its own: SDL and the thirty-odd libraries it pulls in would otherwise be
// loaded and relocated before the window shows, or while a click waits. Null for good when the library or one of its functions is
// missing; the machine then has no audio output.
const SdlFunctions* sdl();

// The library the first sdl() looks for instead of SDL's, for a machine without it.
void setSdlLibraryForTesting(const std::string& name);

}  // namespace platform::detail
