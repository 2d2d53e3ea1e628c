#!/usr/bin/env bash
# Memory over a long soak: plays one seeded run of random games through the windows
# and prints the test process's RSS and PSS every N games, to show that it stays flat.
#   bench/soak_memory.sh [games] [every]     default 20000 games, a line every 1000
# Builds soak_tests in build-soak/ (SDV_BUILD_DIR to change). Not part of the tests.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${SDV_BUILD_DIR:-$here/build-soak}"
games="${1:-20000}"
every="${2:-1000}"

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target soak_tests >/dev/null

export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export SDV_SOAK_GAMES="$games" SDV_SOAK_PROGRESS="$every"

kb() { awk -v key="$1:" '$1 == key { print $2 }' "$2" 2>/dev/null || echo "?"; }
# PSS moves with whatever else maps the same libraries; private pages are the process's own.
private_kb() { awk '$1 == "Private_Clean:" || $1 == "Private_Dirty:" { n += $2 } END { print n }' "$1" 2>/dev/null || echo "?"; }

coproc SOAK { exec "$build/tests/soak_tests" --gtest_filter='Seeds/Soak.*/0' 2>&1; }
pid=$SOAK_PID
exec 3<&"${SOAK[0]}"
start=$(date +%s)
printf '%8s %10s %10s %12s %8s\n' games "RSS kB" "PSS kB" "private kB" seconds
while IFS= read -r line <&3; do
    case "$line" in
        "soak: "*" games")
            n=${line#soak: }; n=${n% games}
            [ -r "/proc/$pid/smaps_rollup" ] || continue  # the run has just ended
            printf '%8s %10s %10s %12s %8s\n' "$n" "$(kb VmRSS /proc/$pid/status)" \
                "$(kb Pss /proc/$pid/smaps_rollup)" "$(private_kb /proc/$pid/smaps_rollup)" "$(( $(date +%s) - start ))"
            ;;
        *"soak: seed"*|*FAILED*|*Failure*) echo "$line" ;;
    esac
done
wait "$pid"
