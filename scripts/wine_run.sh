#!/bin/sh
# Runs one Windows program under Wine, in the prefix and on the X server that
# scripts/wine_tests.sh keeps for its test run. The cross build's CTest calls this for
# every test program (CMAKE_CROSSCOMPILING_EMULATOR).
#
# The program writes into a file, which is then passed on: a program with windows makes
# Wine start its desktop process, which inherits the program's output and lives on some
# 20 s after the last window closes, and CTest would wait for that output to end.
if [ -z "${SDV_WINE:-}" ] || [ -z "${WINEPREFIX:-}" ]; then
    echo "wine_run.sh: run the Windows tests through scripts/wine_tests.sh BUILD_DIR" >&2
    exit 1
fi
out=$(mktemp "${TMPDIR:-/tmp}/sdv-wine-run.XXXXXX") || exit 1
child=
finish() {
    cat "$out"
    rm -f "$out"
}
trap 'finish' EXIT
trap '[ -n "$child" ] && kill "$child" 2>/dev/null; exit 143' TERM INT
"$SDV_WINE" "$@" >"$out" 2>&1 </dev/null &
child=$!
wait "$child"
status=$?
exit $status
