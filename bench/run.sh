#!/usr/bin/env bash
# Builds the benchmarks and the game in build-bench/, measures the game and its two
# baselines from outside, prints the table, then runs the core's micro-benchmarks.
# Nothing here fails on a time.
#
# Every program gets the same conditions, those of a desktop that has been up a while:
# an X server and a session bus of its own that live across its launches, one launch
# on them first that is not measured, the same environment, the same CPUs. The
# measured launches go in rounds, one of each program per round, each round starting
# one further along, so load from elsewhere falls on all of them alike.
#
#   bench/run.sh [-n RUNS] [-c CLICKS] [-g 'LABEL:PATH']... [-v 'LABEL:K=V K=V ...']...
#                [-p CPUS] [-b] [-x] [-m] [-s]
#     -n  measured launches of each program (default 6)
#     -c  timed clicks per board kind and launch (default 20)
#     -g  adds another build of the game, started in its own folder (its data is
#         read from beside it); for comparing builds in one run
#     -v  adds a variant of the game started with these environment settings
#         (K alone removes K); for trying what Qt can do without
#     -p  the CPUs everything runs on, as taskset takes them (default the last two
#         this shell may use; '' for no pinning)
#     -b  no baselines
#     -x  no micro-benchmarks
#     -m  only the micro-benchmarks
#     -s  the start-up only (first paint, its CPU, memory soon after): each launch
#         ends a moment after its first paint, without the idling and the clicks,
#         so that many rounds take a few minutes
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${SDV_BENCH_DIR:-$here/build-bench}"
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 6 ] || jobs=6
runs=6
clicks=20
games=()
variants=()
baselines=1
xruns=1
micro=1
startup_only=0

# The CPUs this shell may use, one per line.
allowed_cpus() {
    local list part
    list=$(awk '/^Cpus_allowed_list:/ { print $2 }' /proc/self/status)
    IFS=, read -r -a parts <<<"$list"
    for part in "${parts[@]}"; do
        if [[ $part == *-* ]]; then seq "${part%-*}" "${part#*-}"; else echo "$part"; fi
    done
}
cpus=$(allowed_cpus | tail -n 2 | paste -sd, -)

while getopts "n:c:g:v:p:bxms" opt; do
    case $opt in
        n) runs=$OPTARG ;;
        c) clicks=$OPTARG ;;
        g) games+=("$OPTARG") ;;
        v) variants+=("$OPTARG") ;;
        p) cpus=$OPTARG ;;
        b) baselines=0 ;;
        x) micro=0 ;;
        m) xruns=0 ;;
        s) startup_only=1 ;;
        *) sed -n '12,27p' "$0" >&2; exit 2 ;;
    esac
done
for spec in "${games[@]}" "${variants[@]}"; do
    # The label names a folder and a table column.
    [[ ${spec%%:*} =~ ^[A-Za-z0-9_.-]+$ && $spec == *:* ]] || { echo "bad LABEL:... in '$spec'" >&2; exit 2; }
done
for spec in "${games[@]}"; do
    [ -x "${spec#*:}" ] || { echo "no program ${spec#*:}" >&2; exit 2; }
done

packages=(
    cmake g++ make pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libsdl2-dev fonts-liberation
    xvfb dbus libx11-dev libxtst-dev libxdamage-dev libxfixes-dev libbenchmark-dev
    sgt-puzzles
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

pin=()
if [ -n "$cpus" ]; then
    if command -v taskset >/dev/null; then
        pin=(taskset -c "$cpus")
    else
        echo "No taskset: nothing is pinned."
        cpus=""
    fi
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSDV_BUILD_TESTS=OFF -DSDV_BUILD_BENCH=ON
fi
cmake --build "$build" -j "$jobs" --target xbench core_bench bare_qt
game="$build/game/sdvigayki"
if ! cmake --build "$build" -j "$jobs" >"$build/game-build.log" 2>&1; then
    if [ -x "$game" ]; then
        echo "The game did not build (see $build/game-build.log); measuring its last build."
    else
        echo "The game did not build (see $build/game-build.log); measuring the others only."
        game=""
    fi
fi

xbench="$build/bench/xbench"
results="$build/bench-results-$(date +%Y%m%d-%H%M%S).txt"

# Window-relative places. The game's client area (352 x 261) sits under its menu bar;
# cells are 50 x 50 at 15 + 52 * column, 15 + 52 * row. The board-kind group is at
# 18,15, 184 x 71, with "Графические" its second item.
cell() { echo "$((15 + 52 * (($1 - 1) % 4))),$((15 + 52 * (($1 - 1) / 4))),50,50"; }
cellCentre() { echo "$((40 + 52 * (($1 - 1) % 4))),$((40 + 52 * (($1 - 1) / 4)))"; }
pictureItem="60,67"

# One launch: label, session folder, --warm-up or nothing, then the kind's own.
launch() {
    local label=$1 session=$2 warm=$3 kind=$4
    shift 4
    local common=(--label "$label" --session "$session")
    if [ "$startup_only" = 1 ]; then
        # Each launch ends soon after its first paint.
        local quick=(--settle-min 300 --settle-quiet 100 --idle 0 --idle-after 0 "${common[@]}")
        [ -z "$warm" ] || quick+=(--warm-up)
        case $kind in
        game)
            local path=$1 env=()
            shift
            for kv in "$@"; do env+=(--env "$kv"); done
            "${pin[@]}" "$xbench" run --cwd "$(dirname "$path")" --client 352x261 "${env[@]}" "${quick[@]}" \
                -- "$path" ;;
        bare)
            "${pin[@]}" "$xbench" run --cwd "$build/bench" "${quick[@]}" -- "$build/bench/bare_qt" ;;
        sgt)
            "${pin[@]}" "$xbench" run --cwd "$(dirname "$sgt")" --origin 0,24 --env FIFTEEN_TILESIZE=48 \
                "${quick[@]}" -- "$sgt" "4x4:1,2,3,4,5,6,7,8,9,10,11,12,13,14,0,15" ;;
        esac >>"$results" || echo "  $label: launch failed"
        return
    fi
    if [ -n "$warm" ]; then
        # Started and settled, then ended: what a desktop has paid before.
        common+=(--warm-up --settle-min 1000)
    fi
    case $kind in
    game)  # path, environment settings...
        local path=$1 env=()
        shift
        for kv in "$@"; do env+=(--env "$kv"); done
        # The splash ends 5.5 s after the window shows: settle only after it.
        "${pin[@]}" "$xbench" run --cwd "$(dirname "$path")" --client 352x261 \
            --settle-min 6500 --settle-quiet 1000 "${env[@]}" "${common[@]}" \
            --step key:Return --step "measure:first_move:$(cell 12):$(cell 16):1" \
            --step "measure:classic:$(cell 11):$(cell 12):$clicks" \
            --step key:F2 --step "click:$pictureItem" --step key:Return --step "click:$(cellCentre 12)" \
            --step "measure:picture:$(cell 11):$(cell 12):$clicks" \
            -- "$path" ;;
    bare)
        "${pin[@]}" "$xbench" run --cwd "$build/bench" --settle-min 2000 --settle-quiet 500 "${common[@]}" \
            --step "measure:classic:$(cell 15):$(cell 16):$clicks" \
            -- "$build/bench/bare_qt" ;;
    sgt)
        # The gap in cell 15 and tile 15 in cell 16, so the clicks (11 and 15, back and
        # forth) never solve it. Drawing area under a 24-pixel menu bar; 48-pixel tiles
        # from 24,24 in it.
        "${pin[@]}" "$xbench" run --cwd "$(dirname "$sgt")" --settle-min 2000 --settle-quiet 500 \
            --origin 0,24 --env FIFTEEN_TILESIZE=48 "${common[@]}" \
            --step "measure:classic:120,120,48,48:120,168,48,48:$clicks" \
            -- "$sgt" "4x4:1,2,3,4,5,6,7,8,9,10,11,12,13,14,0,15" ;;
    esac >>"$results" || echo "  $label: launch failed"
}

# The programs: label, then what launch takes after the session.
kinds=()
sgt=/usr/games/sgt-fifteen
if [ "$baselines" = 1 ]; then
    kinds+=("bare_qt bare")
    if [ -x "$sgt" ]; then kinds+=("sgt_fifteen sgt"); else echo "No $sgt: that baseline is skipped."; fi
fi
if [ -n "$game" ]; then
    kinds+=("game game $game")
    for v in "${variants[@]}"; do kinds+=("${v%%:*} game $game ${v#*:}"); done
fi
for g in "${games[@]}"; do
    [[ ${g#*:} != *' '* ]] || { echo "no spaces in the path, please: ${g#*:}" >&2; exit 2; }
    kinds+=("${g%%:*} game ${g#*:}")
done

servers=()
sessions=""
stop_servers() {
    local pid
    for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${servers[@]}"; do wait "$pid" 2>/dev/null || true; done
    servers=()
    [ -z "$sessions" ] || rm -rf "$sessions"
}

if [ "$xruns" = 1 ] && [ ${#kinds[@]} -gt 0 ]; then
    trap stop_servers EXIT
    trap 'exit 130' INT TERM
    sessions=$(mktemp -d "${TMPDIR:-/tmp}/sdv-bench.XXXXXX")
    echo "Pinned to CPUs: ${cpus:-none}. Load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
    for k in "${kinds[@]}"; do
        read -r label _ <<<"$k"
        mkdir -m 700 "$sessions/$label"
        "${pin[@]}" "$xbench" serve "$sessions/$label" &
        servers+=($!)
    done
    for k in "${kinds[@]}"; do
        read -r label _ <<<"$k"
        for ((i = 0; i < 100; ++i)); do
            [ -f "$sessions/$label/session" ] && break
            sleep 0.1
        done
        [ -f "$sessions/$label/session" ] || { echo "The X server for $label did not start." >&2; exit 1; }
    done
    echo "warm-up"
    for k in "${kinds[@]}"; do
        read -r label rest <<<"$k"
        # shellcheck disable=SC2086  # the kind's words
        launch "$label" "$sessions/$label" warm $rest
    done
    n=${#kinds[@]}
    for ((r = 0; r < runs; r++)); do
        echo "run $((r + 1)) of $runs"
        for ((j = 0; j < n; j++)); do
            read -r label rest <<<"${kinds[(r + j) % n]}"
            # shellcheck disable=SC2086
            launch "$label" "$sessions/$label" "" $rest
        done
    done
    stop_servers
    echo "Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
    echo
    echo "Raw results: $results"
    echo
    "$xbench" table "$results" bare_qt sgt_fifteen
    echo
    if [ ${#variants[@]} -gt 0 ] || [ ${#games[@]} -gt 0 ]; then
        echo "The other builds and variants against the game as built here:"
        others=(game)
        for k in "${kinds[@]}"; do
            read -r label kind _ <<<"$k"
            [ "$kind" != game ] || [ "$label" = game ] || others+=("$label")
        done
        "$xbench" table "$results" --labels "$(IFS=,; echo "${others[*]}")" game
        echo
    fi
fi

if [ "$micro" = 1 ]; then
    "${pin[@]}" "$build/bench/core_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
fi
