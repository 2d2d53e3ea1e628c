// Finds SDL's functions in the library, once.
#include "platform/qt/sdl_library.h"

#include <dlfcn.h>

#include <optional>
#include <string>
#include <type_traits>

namespace platform::detail {

namespace {

// The versioned name picks the run-time library rather than the development link.
std::string& libraryName()
{
    static std::string name = "libSDL2-2.0.so.0";
    return name;
}

// ALSA prints its own errors on the error output: on a machine without a sound card,
// SDL's ALSA driver trying the default device gets a dozen lines of them before SDL
// reports the failure, which the sound output then says in a line of the game's own.
// The handler is ALSA's, once per process, so one set here is the one SDL's driver meets.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format, ...);

void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

void silenceAlsa()
{
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (alsa == nullptr)
        return;  // SDL cannot use it either
    using SetHandler = int (*)(AlsaErrorHandler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(&quietAlsa);
    // ALSA stays loaded, with the handler, for SDL's driver.
}

// The dynamic linker itself, not QLibrary: this runs on the sound output's thread, where
// QLibrary would read Qt's library paths and settings while the program may be ending.
std::optional<SdlFunctions> load()
{
    void* library = dlopen(libraryName().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return std::nullopt;
    SdlFunctions f{};
    bool complete = true;
    auto resolve = [&](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
        complete = complete && function != nullptr;
    };
    resolve(f.setHint, "SDL_SetHint");
    resolve(f.initSubSystem, "SDL_InitSubSystem");
    resolve(f.quitSubSystem, "SDL_QuitSubSystem");
    resolve(f.openAudioDevice, "SDL_OpenAudioDevice");
    resolve(f.pauseAudioDevice, "SDL_PauseAudioDevice");
    resolve(f.closeAudioDevice, "SDL_CloseAudioDevice");
    if (!complete) {
        dlclose(library);
        return std::nullopt;
    }
    f.getError = reinterpret_cast<decltype(f.getError)>(dlsym(library, "SDL_GetError"));   // may be missing
    silenceAlsa();
    return f;  // the library stays loaded for the life of the program
}

}  // namespace

const SdlFunctions* sdl()
{
    static const std::optional<SdlFunctions> functions = load();
    return functions ? &*functions : nullptr;
}

void setSdlLibraryForTesting(const std::string& name)
{
    libraryName() = name;
}

}  // namespace platform::detail
