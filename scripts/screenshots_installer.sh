#!/usr/bin/env bash
# Takes the installer's and the uninstaller's pictures in docs/screenshots/installer/
# again, as a player sees them: under Wine, on an X server of its own with a window
# manager (openbox), so that every window has its frame and title. The player installs
# for themselves into the folder offered, starts the game from the finish page, makes a
# picture set of their own, and uninstalls with uninstall.exe in the game's folder.
# Installs what is missing (openbox, Xvfb, xdotool, ImageMagick, Wine).
#   scripts/screenshots_installer.sh [BUILD_DIR [OUTPUT_DIR]]
# BUILD_DIR is the cross build (default build-win64/), the installer in its packages/.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$here/build-win64}" && pwd)
out=${2:-$here/docs/screenshots/installer}
mkdir -p "$out"
setup="$build/packages/sdvigayki-win64-setup.exe"
[ -f "$setup" ] || { echo "no $setup: build the cross build first" >&2; exit 1; }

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
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 400); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"
openbox >/dev/null 2>&1 &
wm=$!
"$wine" wineboot -i >/dev/null 2>&1

shot() { sleep "${2:-1}"; xdotool mousemove 790 590; import -window root "$out/$1.png"; echo "$out/$1.png"; }
# Waits for a visible window whose title matches.
waitFor() {
    for _ in $(seq 600); do
        xdotool search --onlyvisible --name "$1" 2>/dev/null && return 0
        sleep 0.05
    done
    echo "no window \"$1\"" >&2
    return 1
}
enter() { xdotool key Return; sleep "${1:-1.5}"; }

cp "$setup" "$work/setup.exe"
(cd "$work" && exec "$wine" setup.exe) >/dev/null 2>&1 &
waitFor '^Установка' >/dev/null
shot setup-1-welcome 1.5
enter
shot setup-2-mode 0
enter
shot setup-3-folder 0
enter 4   # installs, to the finish page
shot setup-4-finish 0
enter 0   # "Запустить игру" is ticked: the game starts
waitFor '^Сдвигайки$' >/dev/null
shot setup-5-game-started 5   # the splash, its line written out
/usr/lib/wine/wineserver64 -k 2>/dev/null || true
sleep 1

# A picture set of the player's own beside the game, which the uninstaller leaves.
folder="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Programs/Sdvigayki"
[ -f "$folder/uninstall.exe" ] || { echo "the game is not in $folder" >&2; exit 1; }
for k in $(seq 15) all; do cp "$folder/car$k.bmp" "$folder/custom$k.bmp"; done
(cd "$folder" && exec "$wine" uninstall.exe) >/dev/null 2>&1 &
waitFor '^Удаление' >/dev/null
shot uninstall-1-welcome 1.5
enter 0
# The box saying that the set stays comes while the files are being removed; it is the
# uninstaller's only wait there. Taken off the screen for a moment (unmapped: the window
# manager keeps a moved window in view), it leaves the progress page in view as it is at
# that point.
for _ in $(seq 200); do
    [ "$(xdotool search --onlyvisible --name '^Удаление игры' 2>/dev/null | wc -l)" -ge 2 ] && break
    sleep 0.05
done
shot uninstall-2-custom-set-kept 1.5
box=$(xdotool getactivewindow)
xdotool windowunmap --sync "$box"
shot uninstall-3-progress 1
xdotool windowmap --sync "$box"
xdotool windowactivate --sync "$box"
enter 3
shot uninstall-4-finish 0
enter 0
