# Cross-building for 64-bit Windows on Linux with Debian's MinGW-w64 (g++-mingw-w64-x86-64):
#   cmake -S . -B build-win64 --toolchain cmake/mingw-w64-x86_64.cmake
# Everything is linked statically, so the executables need no DLL beyond the system's.
# Tests run under Wine through scripts/wine_run.sh, inside the prefix and X server that
# scripts/wine_tests.sh sets up for one ctest run.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The POSIX thread model gives the whole of <thread> and <mutex>; its winpthread is
# linked in statically like the rest of the run-time.
set(sdv_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${sdv_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${sdv_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${sdv_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${sdv_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# g++ 12 at -O3 warns falsely of overlapping copies inside std::string (-Wrestrict), so
# Release is -O2; its executables are stripped, which halves them.
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags of Release builds")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags of Release builds")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE "-s" CACHE STRING "Link flags of Release builds")

get_filename_component(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine_run.sh ABSOLUTE)
