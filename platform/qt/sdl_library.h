// The SDL functions the media player uses, found in the SDL library at run time.
#pragma once

#define SDL_MAIN_HANDLED  // our main stays ours where SDL would rename it
#include <SDL.h>          // for the types only: nothing links SDL

#include <QString>

namespace platform::detail {

struct SdlFunctions {
    decltype(&SDL_SetHint) setHint;
    decltype(&SDL_InitSubSystem) initSubSystem;
    decltype(&SDL_OpenAudioDevice) openAudioDevice;
    decltype(&SDL_PauseAudioDevice) pauseAudioDevice;
    decltype(&SDL_LockAudioDevice) lockAudioDevice;
    decltype(&SDL_UnlockAudioDevice) unlockAudioDevice;
    decltype(&SDL_CloseAudioDevice) closeAudioDevice;
    decltype(&SDL_RWFromConstMem) rwFromConstMem;
    decltype(&SDL_LoadWAV_RW) loadWavRw;
    decltype(&SDL_FreeWAV) freeWav;
};

// Loads SDL at the first call, which the first ADPCM file or the first play makes:
// SDL and the thirty-odd libraries it pulls in would otherwise be loaded and relocated
// before the window shows. Null for good when the library or one of its functions is
// missing; the machine then has no audio output.
const SdlFunctions* sdl();

// The library the first sdl() looks for instead of SDL's, for a machine without it.
void setSdlLibraryForTesting(const QString& name);

}  // namespace platform::detail
