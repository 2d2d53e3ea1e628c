// What keeps a DLL that lies beside the program (in a download folder, say) from ever
// running in it, linked into each of our programs (cmake/windows.cmake,
// sdv_system_dlls_only). Two parts:
//
// - The load configuration, which the system's loader reads before the first line of
//   the program runs: the DLLs the program imports, and those they import in turn, come
//   from the system's folder only. The field is the DependentLoadFlags of the documented
//   layout, which this toolchain's headers still call Reserved1; the linker leaves the
//   header's entry for the table empty, and cmake/pe_load_config.py fills it in after
//   the link.
// - The search order for every DLL loaded later (by the program or by the system on its
//   behalf: the sound output's drivers, the file dialog, the picture decoders), set
//   before any other code of the program runs.
#include <windows.h>

#include <cstddef>

static_assert(offsetof(IMAGE_LOAD_CONFIG_DIRECTORY64, Reserved1) == 0x4E,
              "DependentLoadFlags is at 0x4E of a 64-bit load configuration");

// Every other field is zero: no heap or lock settings, no security cookie, no handler table.
extern "C" const IMAGE_LOAD_CONFIG_DIRECTORY64 _load_config_used = {
    sizeof(IMAGE_LOAD_CONFIG_DIRECTORY64),  // Size
    0, 0, 0,                                // TimeDateStamp, MajorVersion, MinorVersion
    0, 0, 0,                                // GlobalFlagsClear, GlobalFlagsSet, CriticalSectionDefaultTimeout
    0, 0, 0, 0, 0, 0,                       // DeCommit…, LockPrefixTable, MaximumAllocationSize, …, ProcessAffinityMask
    0, 0,                                   // ProcessHeapFlags, CSDVersion
    LOAD_LIBRARY_SEARCH_SYSTEM32,           // DependentLoadFlags
    0, 0, 0, 0,                             // EditList, SecurityCookie, SEHandlerTable, SEHandlerCount
};

namespace {

// Priority 101 is the first a program may take: this runs before every other static
// constructor, and so before main or WinMain. A system without the call (Windows 7
// without its update) has no such search order to set.
__attribute__((constructor(101))) void searchTheSystemFolderOnly()
{
    using SetDirectories = BOOL(WINAPI*)(DWORD);
    if (auto set = reinterpret_cast<SetDirectories>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories"))))
        set(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace
