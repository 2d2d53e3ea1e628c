#!/bin/sh
# Runs one Windows program under Wine, in the prefix and on the X server that
# scripts/wine_tests.sh keeps for its test run. The cross build's CTest calls this for
# every test program (CMAKE_CROSSCOMPILING_EMULATOR).
if [ -z "${SDV_WINE:-}" ] || [ -z "${WINEPREFIX:-}" ]; then
    echo "wine_run.sh: run the Windows tests through scripts/wine_tests.sh BUILD_DIR" >&2
    exit 1
fi
exec "$SDV_WINE" "$@"
