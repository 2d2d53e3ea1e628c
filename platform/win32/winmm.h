// The system's winmm.dll, for the sound output and the timer's resolution. winmm is not
// among the DLLs the system always takes from its own folder, so the program does not
// import it: it is loaded from the system's folder alone, and a winmm.dll lying beside
// the game is never run.
#pragma once

#include "platform/win32/backend.h"

#include <mmsystem.h>  // after <windows.h>

namespace platform::detail {

struct Winmm {
    decltype(&::timeBeginPeriod) timeBeginPeriod = nullptr;
    decltype(&::timeEndPeriod) timeEndPeriod = nullptr;
    decltype(&::waveOutGetNumDevs) waveOutGetNumDevs = nullptr;
    decltype(&::waveOutOpen) waveOutOpen = nullptr;
    decltype(&::waveOutPrepareHeader) waveOutPrepareHeader = nullptr;
    decltype(&::waveOutWrite) waveOutWrite = nullptr;
    decltype(&::waveOutUnprepareHeader) waveOutUnprepareHeader = nullptr;
    decltype(&::waveOutReset) waveOutReset = nullptr;
    decltype(&::waveOutClose) waveOutClose = nullptr;

    // Every function or none: without winmm the game plays silently.
    bool loaded() const { return waveOutClose != nullptr; }
};

// Loaded on the first call and kept for the program's life.
const Winmm& winmm();

}  // namespace platform::detail
