#!/usr/bin/env bash
# A scripted session under Valgrind's memcheck: a short soak of random games through
# the windows (100 by default). Fails on any memory error and on any definite leak.
#   bench/memcheck.sh [games]
# Builds soak_tests in build-soak/ (SDV_BUILD_DIR to change). Not part of the tests:
# it takes a few minutes. The sanitizer run of scripts/bootstrap.sh test makes the
# same check with LeakSanitizer on every test.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${SDV_BUILD_DIR:-$here/build-soak}"
games="${1:-100}"

command -v valgrind >/dev/null || { echo "needs valgrind (apt-get install valgrind)" >&2; exit 2; }
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target soak_tests >/dev/null

export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export SDV_SOAK_GAMES="$games"

exec valgrind --tool=memcheck --leak-check=full --errors-for-leak-kinds=definite \
    --show-leak-kinds=definite --error-exitcode=1 --num-callers=40 \
    "$build/tests/soak_tests" --gtest_filter='Seeds/Soak.*/0'
