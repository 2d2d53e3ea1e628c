#!/usr/bin/env bash
# Takes the Windows build's pictures in docs/screenshots/windows/ again, as a player sees
# them: under Wine, on an X server of its own with a window manager (openbox), so that
# every window has its frame and title. Installs what is missing (openbox, Xvfb, xdotool,
# xwininfo, ImageMagick, Wine).
#   scripts/screenshots_windows.sh [--dpi N] [BUILD_DIR [OUTPUT_DIR]]
# BUILD_DIR is the cross build (default build-win64/), the game in its game/ folder. At
# --dpi N (96 unless given; the prefix's LogPixels) the game's pictures are
# win32-Ndpi-*.png; at 96 also the picture-set maker's.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dpi=96
if [ "${1:-}" = --dpi ]; then dpi=$2; shift 2; fi
build=$(cd "${1:-$here/build-win64}" && pwd)
out=${2:-$here/docs/screenshots/windows}
mkdir -p "$out"

missing=()
for p in openbox xvfb xdotool x11-utils imagemagick wine64; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing, to take the pictures: ${missing[*]}"
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"   # no Mono/Gecko prompts
wine=/usr/lib/wine/wine64
xvfb= wm=
trap '/usr/lib/wine/wineserver64 -k 2>/dev/null || true; kill $wm $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 400); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"
openbox >/dev/null 2>&1 &
wm=$!
"$wine" wineboot -i >/dev/null 2>&1
if [ "$dpi" != 96 ]; then
    "$wine" reg add "HKCU\\Control Panel\\Desktop" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
fi

shot() { sleep "${2:-1}"; import -window root "$out/$1.png"; echo "$out/$1.png"; }
click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-0.5}"; }
park() { xdotool mousemove 1000 750; }
# Where a point of a window's client area, given at 96 DPI, is on the screen at this DPI.
# Wine's X window is the window but for the frame openbox draws; the main window's client
# area is its bottom 261 rows at 96 DPI (the menu bar above), a box's is all of it.
scaled() { echo $(($1 * dpi / 96)); }
at() {   # TITLE CLIENT_HEIGHT_AT_96 X Y
    local id info x y height
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    [ -n "$id" ] || { echo "no window \"$1\"" >&2; return 1; }
    info=$(xwininfo -id "$id")   # xdotool's geometry leaves out openbox's frame offset
    x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
    height=$(sed -n 's/^ *Height: *//p' <<<"$info")
    [ "$2" = 0 ] || y=$((y + height - $(scaled "$2")))
    echo $((x + $(scaled "$3"))) $((y + $(scaled "$4")))
}
clickAt() {   # TITLE CLIENT_HEIGHT_AT_96 X Y [PAUSE]
    local x y
    read -r x y < <(at "$1" "$2" "$3" "$4")
    click "$x" "$y" "${5:-0.5}"
}
main() { clickAt '^Сдвигайки$' 261 "$@"; }
name=win32-${dpi}dpi
# The game in a copy of its folder, with no picture set of a player's own.
cp -a "$build/game" "$work/game"
rm -f "$work/game"/custom*.bmp
(cd "$work/game" && exec "$wine" sdvigayki.exe) >/dev/null 2>&1 &
for _ in $(seq 600); do xdotool search --onlyvisible --name '^Сдвигайки$' >/dev/null 2>&1 && break; sleep 0.05; done
sleep 8   # the splash, to the setup screen

# In the main window's client area at 96 DPI: "Справка" in the menu bar at 63, -9,
# "О программе" under it at 84, 10; on the setup screen "Классические" at 33, 42,
# "Графические" at 33, 68, "Автоматически" at 33, 132, "Вручную" at 33, 158, OK at
# 175, 208; "Новая игра" beside the board at 287, 178. The About box's OK at 121, 155,
# How-to-play's at 148, 239.
park
shot $name-setup 0
main 63 -9
main 84 10
shot $name-about
clickAt '^О программе$' 0 121 155
xdotool key F1
shot $name-howto
clickAt '^Как играть$' 0 148 239
main 33 68
park
shot $name-setup-pictures 0.5
main 175 208 1.5
park
shot $name-car
main 287 178 1
main 33 42
main 175 208 1.5
park
shot $name-classic

# The box at the swapped position (14 and 15 changed over, the hole last). No click
# reaches it from a deal by hand, which starts solved; from the other half of the
# automatic deals it is reached. The board is read off the screen: what each number looks
# like is learnt from a deal by hand (1 … 15 in order), each automatic deal compared with
# that, and scripts/screenshots_board.py finds the clicks. Cell k's centre is at
# 39 + 52 × column, 40 + 52 × row of the client area at 96 DPI.
read -r x0 y0 < <(at '^Сдвигайки$' 261 39 40)
board=("$x0" "$y0" "$(scaled 52)" "$(scaled 40)")
cellAt() { echo $((board[0] + board[2] * (($1 - 1) % 4))) $((board[1] + board[2] * (($1 - 1) / 4))); }
snapBoard() {
    park
    sleep 0.5
    import -window root -depth 8 -type TrueColor ppm:"$work/board.ppm"
}
readBoard() {
    snapBoard
    python3 "$here/scripts/screenshots_board.py" read "$work/board.ppm" "${board[@]}" "$work/cells.json"
}
swapped="1 2 3 4 5 6 7 8 9 10 11 12 13 15 14 0"
xdotool key F2
sleep 1
main 33 42
main 33 158
main 175 208 1.5
snapBoard
python3 "$here/scripts/screenshots_board.py" learn "$work/board.ppm" "${board[@]}" "$work/cells.json"
xdotool key F2
sleep 1
main 33 132
path=
for _ in $(seq 20); do
    main 175 208 1.5
    dealt=$(readBoard)
    if path=$(python3 "$here/scripts/screenshots_board.py" clicks "$dealt" "$swapped"); then break; fi
    path=
    xdotool key F2   # a deal of the solvable half: deal again
    sleep 1
done
[ -n "$path" ] || { echo "no automatic deal of the other half in 20" >&2; exit 1; }
echo "dealt $dealt: $(echo "$path" | wc -l) clicks to the swapped position"
last=$(echo "$path" | tail -n 1)
for k in $(echo "$path" | sed '$d'); do
    read -r x y < <(cellAt "$k")
    xdotool mousemove "$x" "$y" click 1
    sleep 0.12
done
before=$(readBoard)
expected=$(python3 - "$dealt" $(echo "$path" | sed '$d') <<'PY'
import sys
b = [int(t) for t in sys.argv[1].split()]
for k in sys.argv[2:]:   # a click moves the tile on cell k into the hole
    h = b.index(0)
    b[h], b[int(k) - 1] = b[int(k) - 1], 0
print(" ".join(map(str, b)))
PY
)
[ "$before" = "$expected" ] || { echo "the board reads $before, not $expected" >&2; exit 1; }
read -r x y < <(cellAt "$last")
click "$x" "$y" 0
park
shot $name-confirm 1.5
/usr/lib/wine/wineserver64 -k 2>/dev/null || true
[ "$dpi" = 96 ] || exit 0
sleep 1

# The set maker started on its own: the system's file dialog, then its closing box.
# As the packages put it, beside the game.
cp "$build/setmaker/windows/sdvigayki-make-custom.exe" "$work/game/"
cp "$here/setmaker/testdata/pattern.jpg" "$work/photo.jpg"
(cd "$work/game" && exec "$wine" sdvigayki-make-custom.exe) >/dev/null 2>&1 &
for _ in $(seq 600); do
    xdotool search --onlyvisible --name '^Свой рисунок' >/dev/null 2>&1 && break
    sleep 0.05
done
shot set-maker-dialog 1
xdotool type --delay 20 "Z:${work//\//\\}\\photo.jpg"
xdotool key Return
shot set-maker-done 3
