#!/usr/bin/env bash
# Builds the benchmarks and the game in build-bench/, measures the game and its two
# baselines on fresh Xvfb servers in interleaved runs, prints the table, then runs
# the core's micro-benchmarks. Nothing here fails on a time.
#
#   bench/run.sh [-n RUNS] [-c CLICKS] [-v 'LABEL:K=V K=V ...']... [-g] [-m]
#     -n  interleaved runs per program (default 5)
#     -c  timed clicks per board kind and run (default 20)
#     -v  adds a variant of the game started with these environment settings
#         (K alone removes K); for trying what Qt can do without
#     -g  only the game and its variants, no baselines
#     -m  only the micro-benchmarks
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${SDV_BENCH_DIR:-$here/build-bench}"
jobs=$(nproc 2>/dev/null || echo 2)
runs=5
clicks=20
variants=()
baselines=1
xruns=1
while getopts "n:c:v:gm" opt; do
    case $opt in
        n) runs=$OPTARG ;;
        c) clicks=$OPTARG ;;
        v) variants+=("$OPTARG") ;;
        g) baselines=0 ;;
        m) xruns=0 ;;
        *) sed -n '2,14p' "$0" >&2; exit 2 ;;
    esac
done

packages=(
    cmake g++ make pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libsdl2-dev fonts-liberation
    xvfb libx11-dev libxtst-dev libxdamage-dev libxfixes-dev libbenchmark-dev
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

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSDV_BUILD_TESTS=OFF -DSDV_BUILD_BENCH=ON
fi
cmake --build "$build" -j "$jobs" --target xbench core_bench bare_qt
game="$build/game/sdvigayki"
if ! cmake --build "$build" -j "$jobs" >"$build/game-build.log" 2>&1; then
    if [ -x "$game" ]; then
        echo "The game did not build (see $build/game-build.log); measuring its last build."
    else
        echo "The game did not build (see $build/game-build.log); measuring the baselines only."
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

run_game() {  # label, env settings...
    local label=$1; shift
    local env=()
    for kv in "$@"; do env+=(--env "$kv"); done
    # The splash ends 5.5 s after the window shows: settle only after it.
    "$xbench" run --label "$label" --cwd "$build/game" --client 352x261 \
        --settle-min 6500 --settle-quiet 1000 "${env[@]}" \
        --step key:Return --step "click:$(cellCentre 12)" \
        --step "measure:classic:$(cell 11):$(cell 12):$clicks" \
        --step key:F2 --step "click:$pictureItem" --step key:Return --step "click:$(cellCentre 12)" \
        --step "measure:picture:$(cell 11):$(cell 12):$clicks" \
        -- "$game" >>"$results" || echo "  $label: run failed"
}

run_bare() {
    "$xbench" run --label bare_qt --settle-min 2000 --settle-quiet 500 \
        --step "measure:classic:$(cell 15):$(cell 16):$clicks" \
        -- "$build/bench/bare_qt" >>"$results" || echo "  bare_qt: run failed"
}

# The gap in cell 15 and tile 15 in cell 16, so the clicks (11 and 15, back and
# forth) never solve it. Drawing area under a 24-pixel menu bar; 48-pixel tiles
# from 24,24 in it.
sgt=/usr/games/sgt-fifteen
run_sgt() {
    "$xbench" run --label sgt_fifteen --settle-min 2000 --settle-quiet 500 --origin 0,24 \
        --env FIFTEEN_TILESIZE=48 \
        --step "measure:classic:120,120,48,48:120,168,48,48:$clicks" \
        -- "$sgt" "4x4:1,2,3,4,5,6,7,8,9,10,11,12,13,14,0,15" >>"$results" || echo "  sgt_fifteen: run failed"
}

if [ "$xruns" = 1 ]; then
    [ -x "$sgt" ] || { echo "No $sgt: that baseline is skipped."; sgt=""; }
    for ((r = 1; r <= runs; r++)); do
        echo "run $r of $runs"
        if [ "$baselines" = 1 ]; then
            run_bare
            [ -n "$sgt" ] && run_sgt
        fi
        if [ -n "$game" ]; then
            run_game game
            for v in "${variants[@]}"; do
                read -r -a settings <<<"${v#*:}"
                run_game "${v%%:*}" "${settings[@]}"
            done
        fi
    done
    echo
    echo "Raw results: $results"
    echo
    "$xbench" table "$results" bare_qt sgt_fifteen
    echo
    if [ ${#variants[@]} -gt 0 ]; then
        echo "The variants against the game as it is:"
        "$xbench" table "$results" game
        echo
    fi
fi

"$build/bench/core_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
