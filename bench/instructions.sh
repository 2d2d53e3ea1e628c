#!/usr/bin/env bash
# Counts the instructions each program runs from its exec to its first painted frame,
# under callgrind, on an X server and a session bus of its own (as bench/run.sh gives
# them). A count does not move with the load on the machine as times do, so it compares
# builds on a busy one; what it leaves out is the kernel's part (page faults, mappings)
# and waiting.
#
#   bench/instructions.sh [-n RUNS] [-g 'LABEL:PATH']...
#     -n  launches of each program (default 3); the counts of one program differ by a
#         few tenths of a percent
#     -g  adds another build of the game, started in its own folder
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${SDV_BENCH_DIR:-$here/build-bench}"
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 6 ] || jobs=6
runs=3
games=()
while getopts "n:g:" opt; do
    case $opt in
        n) runs=$OPTARG ;;
        g) games+=("$OPTARG") ;;
        *) sed -n '8,12p' "$0" >&2; exit 2 ;;
    esac
done
for spec in "${games[@]}"; do
    [[ ${spec%%:*} =~ ^[A-Za-z0-9_.-]+$ && $spec == *:* && -x ${spec#*:} ]] || { echo "bad LABEL:PATH in '$spec'" >&2; exit 2; }
done

if ! command -v valgrind >/dev/null; then
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends valgrind
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSDV_BUILD_TESTS=OFF -DSDV_BUILD_BENCH=ON
else
    cmake "$build" >/dev/null  # a target added since it was configured
fi
cmake --build "$build" -j "$jobs" --target xbench bare_qt first_frame sdvigayki >/dev/null

session=$(mktemp -d "${TMPDIR:-/tmp}/sdv-instructions.XXXXXX")
"$build/bench/xbench" serve "$session" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$session"' EXIT
for ((i = 0; i < 100; ++i)); do
    [ -f "$session/session" ] && break
    sleep 0.1
done
[ -f "$session/session" ] || { echo "The X server did not start." >&2; exit 1; }
display=$(sed -n 's/^display=//p' "$session/session")
bus=$(sed -n 's/^bus=//p' "$session/session")
runtime=$(sed -n 's/^runtime=//p' "$session/session")

programs=("bare_qt:$build/bench/bare_qt" "game:$build/game/sdvigayki" "${games[@]}")
declare -A counts
for ((r = 0; r < runs; r++)); do
    for spec in "${programs[@]}"; do
        label=${spec%%:*} path=${spec#*:}
        (cd "$(dirname "$path")" &&
            env -i PATH="$PATH" HOME="$HOME" LANG="${LANG:-C.UTF-8}" DISPLAY="$display" \
                DBUS_SESSION_BUS_ADDRESS="$bus" XDG_RUNTIME_DIR="$runtime" \
                LD_PRELOAD="$build/bench/libfirst_frame.so" \
                valgrind --tool=callgrind --callgrind-out-file="$session/callgrind.out" "$path" \
                >/dev/null 2>"$session/valgrind.log") || true
        n=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$session/valgrind.log")
        [ -n "$n" ] || { echo "$label: no count (see $session/valgrind.log)" >&2; cat "$session/valgrind.log" >&2; exit 1; }
        counts[$label]+="$n "
    done
done

python3 - "${programs[@]}" <<PY
import statistics, sys
counts = {$(for spec in "${programs[@]}"; do l=${spec%%:*}; printf "'%s': [%s], " "$l" "$(echo ${counts[$l]} | tr ' ' ',')"; done)}
base = statistics.median(counts['bare_qt'])
print('instructions from exec to the first frame, millions: median [min-max] of', len(counts['bare_qt']))
print()
print('| program | instructions | / bare_qt |')
print('|---|---|---|')
for label, c in counts.items():
    m = statistics.median(c)
    print(f'| {label} | {m/1e6:.2f} [{min(c)/1e6:.2f}-{max(c)/1e6:.2f}] | {m/base:.3f} |')
PY
