// Finds SDL's functions in the library, once.
#include "platform/qt/sdl_library.h"

#include <QLibrary>

#include <optional>
#include <type_traits>

namespace platform::detail {

namespace {

QString& libraryName()
{
#ifdef Q_OS_WIN
    static QString name = QStringLiteral("SDL2");
#else
    static QString name = QStringLiteral("SDL2-2.0");
#endif
    return name;
}

std::optional<SdlFunctions> load()
{
    // The version picks libSDL2-2.0.so.0 rather than the development link; Windows ignores it.
    QLibrary library(libraryName(), 0);
    if (!library.load())
        return std::nullopt;
    SdlFunctions f{};
    bool complete = true;
    auto resolve = [&](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
        complete = complete && function != nullptr;
    };
    resolve(f.setHint, "SDL_SetHint");
    resolve(f.initSubSystem, "SDL_InitSubSystem");
    resolve(f.quitSubSystem, "SDL_QuitSubSystem");
    resolve(f.openAudioDevice, "SDL_OpenAudioDevice");
    resolve(f.pauseAudioDevice, "SDL_PauseAudioDevice");
    resolve(f.closeAudioDevice, "SDL_CloseAudioDevice");
    if (!complete) {
        library.unload();
        return std::nullopt;
    }
    return f;  // the library stays loaded: QLibrary unloads only when asked
}

}  // namespace

const SdlFunctions* sdl()
{
    static const std::optional<SdlFunctions> functions = load();
    return functions ? &*functions : nullptr;
}

void setSdlLibraryForTesting(const QString& name)
{
    libraryName() = name;
}

}  // namespace platform::detail
