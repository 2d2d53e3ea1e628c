#!/usr/bin/env bash
# Takes the Linux build's pictures in docs/screenshots/linux/ again, as a player sees them:
# on an X server of its own under a window manager (openbox), so that every window has
# its frame and title. Installs what is missing (openbox, Xvfb, xdotool, ImageMagick).
#   scripts/screenshots_linux.sh [BUILD_DIR [OUTPUT_DIR]]
# BUILD_DIR is a Linux build (default build/); the game plays from its game/ folder.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
out=${2:-$here/docs/screenshots/linux}
mkdir -p "$out"

missing=()
for p in openbox xvfb xdotool imagemagick; do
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
xvfb= wm= game=
trap 'kill $game $wm $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 400); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"
openbox >/dev/null 2>&1 &
wm=$!
sleep 1

shot() { sleep "${2:-1}"; import -window root "$out/$1.png"; echo "$out/$1.png"; }
# The game in a copy of its folder, with no picture set of a player's own.
cp -a "$build/game" "$work/game"
rm -f "$work/game"/custom*.bmp
(cd "$work/game" && exec env QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy ./sdvigayki) >"$work/game.log" 2>&1 &
game=$!
for _ in $(seq 600); do xdotool search --name '^Сдвигайки$' >/dev/null 2>&1 && break; sleep 0.05; done
sleep 8   # the splash, to the setup screen

# Screen positions: openbox centres the 352 × 279 main window on 640 × 480, its menu bar
# at y 118 under the title, "Справка" at x 208, the setup's OK at 318, 336; the
# About box's OK is at 320, 316, the How-to-play window's at 319, 357.
shot linux-setup 0
xdotool mousemove 208 118 click 1
shot linux-menu-help 0.7
xdotool mousemove 235 140 click 1   # "О программе"
shot linux-about
xdotool mousemove 320 316 click 1   # its OK
sleep 0.5
xdotool key F1
shot linux-howto
xdotool mousemove 319 357 click 1
sleep 0.5
xdotool mousemove 318 336 click 1   # OK on the setup screen: a classic deal
xdotool mousemove 600 460           # the pointer off the board
shot linux-classic
kill $game 2>/dev/null || true
wait $game 2>/dev/null || true
game=

# The installed game for a player whose home cannot be written: the launcher's box says
# why it plays in the installed folder. As root every folder is writable, so that player
# is another user there.
chmod 755 "$work"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
mkdir -p "$work/locked"
as=()
if [ "$(id -u)" -eq 0 ]; then
    chown 65534:65534 "$work/locked"
    as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
chmod 555 "$work/locked"
(cd / && exec "${as[@]}" env -u XDG_DATA_HOME HOME="$work/locked" QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy \
    "$work/prefix/bin/sdvigayki") >"$work/locked.log" 2>&1 &
game=$!
shot readonly-home 9
pkill -P $game 2>/dev/null || true
