#!/usr/bin/env bash
# Only the back ends (platform/qt/, platform/win32/, platform/web/) include a toolkit's or the
# system's headers; the game and the shared platform code see standard C++ alone.
set -u
cd "$(dirname "${BASH_SOURCE[0]}")/.."
pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](Q[A-Za-z]*|Qt[A-Za-z]*/[^>"]*|SDL[^>"]*|emscripten[^>"]*|windows\.h|mmsystem\.h|commctrl\.h|[a-z]*api\.h)[>"]'
found=$(grep -nE "$pattern" core/*.h core/*.cpp sound/*.h sound/*.cpp ui/*.h ui/*.cpp assets/*.h assets/*.cpp \
        platform/*.h platform/*.cpp 2>/dev/null)
if [ -n "$found" ]; then
    echo "Toolkit or system headers outside the back ends:"
    echo "$found"
    exit 1
fi
# The set maker stands on the platform, never under it; and its decoders see only their
# kit (setmaker/picture.h), not the command.
found=$(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"setmaker/' core sound ui assets platform -r 2>/dev/null)
if [ -n "$found" ]; then
    echo "The set maker included by the game or the platform:"
    echo "$found"
    exit 1
fi
found=$(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"setmaker/custom_set\.h"' setmaker/*/picture_*.cpp 2>/dev/null)
if [ -n "$found" ]; then
    echo "A decoder of the set maker includes the command:"
    echo "$found"
    exit 1
fi
echo "No toolkit or system header outside the back ends (platform/qt/, platform/win32/, platform/web/)."
echo "Nothing of the game or the platform includes the set maker; its decoders include only their kit."
