#!/usr/bin/env bash
# Takes the Windows build's pictures at 96 DPI in docs/screenshots/windows/ again, as a
# player sees them: under Wine, on an X server of its own with a window manager
# (openbox), so that every window has its frame and title. Installs what is missing
# (openbox, Xvfb, xdotool, ImageMagick, Wine).
#   scripts/screenshots_windows.sh [BUILD_DIR [OUTPUT_DIR]]
# BUILD_DIR is the cross build (default build-win64/), the game in its game/ folder.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$here/build-win64}" && pwd)
out=${2:-$here/docs/screenshots/windows}
mkdir -p "$out"

missing=()
for p in openbox xvfb xdotool imagemagick wine64; do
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

shot() { sleep "${2:-1}"; import -window root "$out/$1.png"; echo "$out/$1.png"; }
click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-0.5}"; }
# The game in a copy of its folder, with no picture set of a player's own.
cp -a "$build/game" "$work/game"
rm -f "$work/game"/custom*.bmp
(cd "$work/game" && exec "$wine" sdvigayki.exe) >/dev/null 2>&1 &
for _ in $(seq 600); do xdotool search --name '^Сдвигайки$' >/dev/null 2>&1 && break; sleep 0.05; done
sleep 8   # the splash, to the setup screen

# Screen positions: openbox centres the main window on 1024 × 768; "Справка" at 399, 263,
# "О программе" under it at 420, 282, the About box's OK at 512, 460, How-to-play's at
# 511, 502; on the setup screen "Классические" at 369, 314, "Графические" at 369, 340,
# OK at 511, 480; "Новая игра" beside the board at 623, 450.
shot win32-96dpi-setup 0
click 399 263
click 420 282
shot win32-96dpi-about
click 512 460
xdotool key F1
shot win32-96dpi-howto
click 511 502
click 369 340
xdotool mousemove 900 700
shot win32-96dpi-setup-pictures 0.5
click 511 480 1.5
xdotool mousemove 900 700
shot win32-96dpi-car
click 623 450 1
click 369 314
click 511 480 1.5
xdotool mousemove 900 700
shot win32-96dpi-classic
/usr/lib/wine/wineserver64 -k 2>/dev/null || true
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
