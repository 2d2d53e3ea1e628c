#!/usr/bin/env bash
# Counts the instructions each program runs from its exec to its first painted frame,
# under callgrind, on an X server and a session bus of its own (as bench/run.sh gives
# them). A count does not move with the load on the machine as times do, so it compares
# builds on a busy one; what it leaves out is the kernel's part (page faults, mappings)
# and waiting.
#
# With -c it counts instead what a click on the classic board costs: the program starts
# uncounted, its first move is made, then counting runs over CLICKS clicks back and forth
# between a tile and the hole. Every thread is counted, so the game runs with its sound
# off (F3): the sound output's own thread works apart from the clicks.
#
#   bench/instructions.sh [-n RUNS] [-c CLICKS] [-g 'LABEL:PATH']...
#     -n  launches of each program (default 3); the counts of one program differ by a
#         few tenths of a percent
#     -c  counts CLICKS clicks (an even number) in one launch of each program
#     -g  adds another build of the game, started in its own folder
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${SDV_BENCH_DIR:-$here/build-bench}"
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 6 ] || jobs=6
runs=3
clicks=0
games=()
while getopts "n:c:g:" opt; do
    case $opt in
        n) runs=$OPTARG ;;
        c) clicks=$OPTARG ;;
        g) games+=("$OPTARG") ;;
        *) sed -n '13,17p' "$0" >&2; exit 2 ;;
    esac
done
for spec in "${games[@]}"; do
    [[ ${spec%%:*} =~ ^[A-Za-z0-9_.-]+$ && $spec == *:* && -x ${spec#*:} ]] || { echo "bad LABEL:PATH in '$spec'" >&2; exit 2; }
done

missing=()
for p in valgrind xdotool; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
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

# Clicks the centre of cell N (1-16) of a board whose cells are 50 x 50 at 15 + 52 * column,
# 15 + 52 * row of the window's client area, which starts at X0,Y0 on the screen.
clickCell() {
    xdotool mousemove $((x0 + 40 + 52 * (($1 - 1) % 4))) $((y0 + 40 + 52 * (($1 - 1) / 4))) click 1
    sleep 0.3
}

# One program: label, kind (game or bare), path. Prints its count per click.
count() {
    local label=$1 kind=$2 path=$3 title out window pid
    out="$session/$label.out"
    (cd "$(dirname "$path")" &&
        exec env -i PATH="$PATH" HOME="$HOME" LANG="${LANG:-C.UTF-8}" DISPLAY="$display" \
            DBUS_SESSION_BUS_ADDRESS="$bus" XDG_RUNTIME_DIR="$runtime" \
            valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out" "$path" \
            >/dev/null 2>"$session/$label.log") &
    pid=$!
    [ "$kind" = game ] && title="Сдвигайки" || title="bare Qt"
    window=$(timeout 60 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1)
    eval "$(xdotool getwindowgeometry --shell "$window")"  # X, Y: the client area's corner
    x0=$X y0=$Y
    local tile hole
    if [ "$kind" = game ]; then
        y0=$((Y + 18))  # under the menu bar
        sleep 8         # the splash, slowed down by valgrind
        xdotool key Return && sleep 1.5
        xdotool key F3 && sleep 0.5
        clickCell 12  # the first move: tile 12 into the hole at 16
        tile=11 hole=12
    else
        sleep 2
        tile=15 hole=16
    fi
    callgrind_control -i on "$pid" >/dev/null 2>&1
    for ((k = 0; k < clicks / 2; ++k)); do
        clickCell "$tile"
        clickCell "$hole"
    done
    callgrind_control -d "$pid" >/dev/null 2>&1
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null || true
    local total
    total=$(sed -n 's/^totals: //p' "$out".1 2>/dev/null | head -n 1)
    [ -n "$total" ] || { echo "$label: no count (see $session/$label.log)" >&2; return 1; }
    awk -v label="$label" -v total="$total" -v n=$((clicks / 2 * 2)) 'BEGIN { printf "| %s | %.0f |\n", label, total / n / 1000 }'
}

if [ "$clicks" -gt 0 ]; then
    export DISPLAY=$display  # for xdotool
    echo "instructions per click on the classic board, thousands ($((clicks / 2 * 2)) clicks):"
    echo
    echo "| program | per click |"
    echo "|---|---|"
    count bare_qt bare "$build/bench/bare_qt"
    count game game "$build/game/sdvigayki"
    for spec in "${games[@]}"; do
        count "${spec%%:*}" game "${spec#*:}"
    done
    exit 0
fi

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
