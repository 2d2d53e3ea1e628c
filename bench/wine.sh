#!/usr/bin/env bash
# Measures the Windows build under Wine beside Wine's own winemine, a native program of
# the same Wine: one prefix with a warm wineserver, one X server, the programs launched
# in interleaved rounds (one of each per round, each round starting one further along).
# Each program's own start (exec to its first window mapped), the first paint of its
# titled window, the process's CPU to it, and the time from a click to the first repaint
# of a cell and to the last (on the game: a tile and the hole; on winemine: one cell,
# which the right button marks and unmarks). The machine's load average is printed
# before and after: figures taken on a busy machine say so. Run by hand; nothing here
# fails on a time.
#
#   bench/wine.sh [-n RUNS] [-c CLICKS] [-g 'LABEL:PATH.exe']... [-s] [-p CPUS] [-d DPI] [WIN64_BUILD]
#     -n  measured launches of each program (default 8)
#     -c  timed clicks per launch (default 20)
#     -g  adds another Windows build of the game, started in a copy of the game's folder
#     -s  the start-up only: each launch ends soon after its first paint
#     -p  the CPUs everything runs on, as taskset takes them (default none)
#     -d  the prefix's DPI (LogPixels): 96 (default) or 192
#     WIN64_BUILD  the cross build to measure (default build-win64)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${SDV_BENCH_DIR:-$here/build-bench}"
runs=8
clicks=20
games=()
startup_only=0
cpus=""
dpi=96
while getopts "n:c:g:sp:d:" opt; do
    case $opt in
        n) runs=$OPTARG ;;
        c) clicks=$OPTARG ;;
        g) games+=("$OPTARG") ;;
        s) startup_only=1 ;;
        p) cpus=$OPTARG ;;
        d) dpi=$OPTARG ;;
        *) sed -n '13,20p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
# winemine draws its board at 96 DPI whatever the prefix says; only its menu bar grows.
case $dpi in
    96) scale=1 mine_top=52 ;;
    192) scale=2 mine_top=70 ;;
    *) echo "-d takes 96 or 192" >&2; exit 2 ;;
esac
win64=$(cd "${1:-$here/build-win64}" && pwd)
[ -x "$win64/game/sdvigayki.exe" ] || { echo "no $win64/game/sdvigayki.exe: build the cross build first" >&2; exit 2; }

# What the bench tools' build and the run need, as bench/run.sh installs them.
packages=(
    cmake g++ make pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libsdl2-dev fonts-liberation
    xvfb dbus libx11-dev libxtst-dev libxdamage-dev libxfixes-dev libbenchmark-dev
    wine64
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
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
[ -x "$wine" ] || { echo "no $wine (Debian package wine64)" >&2; exit 2; }

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSDV_BUILD_TESTS=OFF -DSDV_BUILD_BENCH=ON
fi
cmake --build "$build" -j 4 --target xbench
xbench="$build/bench/xbench"
pin=()
[ -z "$cpus" ] || pin=(taskset -c "$cpus")

tmp=$(mktemp -d "${TMPDIR:-/tmp}/sdv-winebench.XXXXXX")
chmod 700 "$tmp"
server=
finish() {
    WINEPREFIX="$tmp/prefix" "$wineserver" -k 2>/dev/null || true
    WINEPREFIX="$tmp/prefix" "$wineserver" -w 2>/dev/null || true
    [ -z "$server" ] || { kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true; }
    rm -rf "$tmp"
}
trap finish EXIT
trap 'exit 130' INT TERM

mkdir "$tmp/session" "$tmp/home"
"${pin[@]}" "$xbench" serve "$tmp/session" &
server=$!
for ((i = 0; i < 100; ++i)); do
    [ -f "$tmp/session/session" ] && break
    sleep 0.1
done
[ -f "$tmp/session/session" ] || { echo "The X server did not start." >&2; exit 1; }
export DISPLAY=$(sed -n 's/^display=//p' "$tmp/session/session")
export WINEPREFIX="$tmp/prefix" WINEARCH=win64 WINEDEBUG=-all HOME="$tmp/home"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# The server stays up between launches, as it does while a desktop session lasts.
mkdir "$WINEPREFIX"
"$wineserver" -p
"$wine" wineboot -i >/dev/null 2>&1
# The DPI is read as the session starts: the server and the desktop start again with it.
"$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
"$wineserver" -k
"$wineserver" -w
"$wineserver" -p
"$wine" wineboot >/dev/null 2>&1

# Each game in a folder of its own with its data, as a player unpacks it.
labels=()
declare -A exe
add_game() {
    local label=$1 path=$2
    mkdir "$tmp/$label"
    cp "$win64"/game/*.bmp "$win64"/game/*.wav "$tmp/$label/"
    [ ! -f "$win64/game/sserifer.fon" ] || cp "$win64/game/sserifer.fon" "$tmp/$label/"
    cp "$path" "$tmp/$label/sdvigayki.exe"
    labels+=("$label")
    exe[$label]="$tmp/$label/sdvigayki.exe"
}
add_game game "$win64/game/sdvigayki.exe"
for g in "${games[@]}"; do add_game "${g%%:*}" "${g#*:}"; done
labels+=(winemine)

results="$build/wine-bench-$(date +%Y%m%d-%H%M%S).txt"
cell() { echo "$((scale * (15 + 52 * (($1 - 1) % 4)))),$((scale * (15 + 52 * (($1 - 1) / 4)))),$((scale * 50)),$((scale * 50))"; }
# A cell of winemine's board (the fifth of the fifth row), in its window (no window
# manager: the window starts at its menu bar).
mine_cell="69,$((mine_top + 64)),16,16"

launch() {
    local label=$1 warm=$2
    # xbench gives each program an environment of its own: Wine's settings are passed on,
    # or each launch would start a server of its own in a prefix under HOME.
    local common=(--label "$label" --session "$tmp/session" --env "WINEPREFIX=$WINEPREFIX" --env "WINEARCH=$WINEARCH"
        --env "WINEDEBUG=$WINEDEBUG" --env "WINEDLLOVERRIDES=$WINEDLLOVERRIDES")
    [ -z "$warm" ] || common+=(--warm-up)
    if [ "$startup_only" = 1 ]; then
        common+=(--settle-min 300 --settle-quiet 100 --idle 0 --idle-after 0)
    else
        common+=(--idle 2000 --idle-after 0)
    fi
    if [ "$label" = winemine ]; then
        local steps=()
        [ "$startup_only" = 1 ] || steps=(--settle-min 1000 --settle-quiet 500 --step "measure:classic:$mine_cell:$mine_cell:$clicks:3")
        "${pin[@]}" "$xbench" run "${common[@]}" --title WineMine --origin 0,0 "${steps[@]}" \
            -- "$wine" 'C:\windows\system32\winemine.exe'
    else
        local steps=()
        # The splash ends 5.5 s after the window shows: the clicks only after it.
        [ "$startup_only" = 1 ] || steps=(--settle-min 6500 --settle-quiet 1000 --step key:Return
            --step "measure:first_move:$(cell 12):$(cell 16):1" --step "measure:classic:$(cell 11):$(cell 12):$clicks")
        "${pin[@]}" "$xbench" run "${common[@]}" --title "Сдвигайки" --cwd "$(dirname "${exe[$label]}")" \
            --client "$((352 * scale))x$((261 * scale))" "${steps[@]}" -- "$wine" "${exe[$label]}"
    fi >>"$results" 2>/dev/null || echo "  $label: launch failed"
}

echo "At $dpi DPI${cpus:+, on CPUs $cpus}. Load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "warm-up"
for label in "${labels[@]}"; do launch "$label" warm; done
n=${#labels[@]}
for ((r = 0; r < runs; r++)); do
    echo "run $((r + 1)) of $runs"
    for ((j = 0; j < n; j++)); do launch "${labels[(r + j) % n]}" ""; done
done
echo "Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "Raw results: $results"
echo
"$xbench" table "$results" winemine
