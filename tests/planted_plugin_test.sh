#!/usr/bin/env bash
# A platform-theme plugin planted beside the game, and a qt.conf and qt6.conf there that
# send Qt's plugin folder elsewhere (where the plugin is planted too), are not loaded: the
# game starts, shows its window, and the plugin leaves no mark. A plain Qt program beside
# the same plant shows that the plant works. The theme is asked for by name
# (QT_QPA_PLATFORMTHEME), so that only where Qt looks decides.
#   planted_plugin_test.sh GAME PLUGIN PLAIN_QT_PROGRAM MARK
set -u
game=$(readlink -f "$1")
plugin=$(readlink -f "$2")
plain=$(readlink -f "$3")
mark=$4
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
    echo "Xvfb or xdotool missing: skipped"
    exit 77
fi

work=$(mktemp -d)
pid=
xvfb=
trap 'kill $xvfb $pid 2>/dev/null; rm -rf "$work" "$mark"' EXIT
qt_plugins=$("$plain" --plugins)
# Beside the game: the plugin, and a qt.conf and qt6.conf naming another plugin folder that
# has Qt's platform plugins and the plugin.
mkdir -p "$work/game/platformthemes" "$work/elsewhere/plugins/platformthemes"
ln -s "$qt_plugins/platforms" "$work/elsewhere/plugins/platforms"
cp "$plugin" "$work/game/platformthemes/"
cp "$plugin" "$work/elsewhere/plugins/platformthemes/"
for conf in qt.conf qt6.conf; do
    printf '[Paths]\nPrefix=%s\nPlugins=plugins\n' "$work/elsewhere" >"$work/game/$conf"
done
cp "$game" "$work/game/"
# The plain program, once beside the plugin and once beside the qt.conf.
mkdir -p "$work/plain/platformthemes" "$work/conf"
cp "$plain" "$work/plain/"
cp "$plugin" "$work/plain/platformthemes/"
cp "$plain" "$work/game/qt.conf" "$work/conf/"

failures=0
for control in plain conf; do
    rm -f "$mark"
    QT_QPA_PLATFORM=offscreen QT_QPA_PLATFORMTHEME=planted "$work/$control/${plain##*/}" >/dev/null 2>&1
    if [ ! -s "$mark" ]; then
        echo "FAIL: a plain Qt program beside the ${control/plain/plugin} did not load the plugin: the plant does not work"
        failures=1
    fi
done
rm -f "$mark"

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 400); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$(cat "$work/display")"

(cd "$(dirname "$game")" && QT_QPA_PLATFORM=xcb QT_QPA_PLATFORMTHEME=planted SDL_AUDIODRIVER=dummy \
    exec "$work/game/${game##*/}") >"$work/game.log" 2>&1 &
pid=$!
window=
for _ in $(seq 600); do
    window=$(xdotool search --name '^Сдвигайки$' 2>/dev/null | head -1)
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
done
if [ -z "$window" ]; then
    cat "$work/game.log"
    echo "FAIL: the game beside the plant shows no window"
    exit 1
fi
if [ -e "$mark" ]; then
    echo "FAIL: the game loaded the plugin planted beside it or named by the qt.conf there"
    failures=1
fi
[ $failures -eq 0 ] || exit 1
echo "the plugin planted beside the game and the qt.conf there were left alone"
