#!/usr/bin/env bash
# Without "click.wav" the game does not start: a stop box titled "Application
# Error" comes up instead of the main window, and OK ends it with exit code 1.
# Runs the real program on its own Xvfb server and answers the box with xdotool.
set -u
game=$(readlink -f "$1")
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
    echo "Xvfb or xdotool missing: skipped"
    exit 77
fi

work=$(mktemp -d)
trap 'kill "$xvfb" "$pid" 2>/dev/null; rm -rf "$work"' EXIT
cp "$(dirname "$game")"/*.bmp "$work"/   # every data file but the sounds
cp "$(dirname "$game")"/success.wav "$work"/

exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 400); do [ -s "$work/display" ] && break; sleep 0.05; done
if [ ! -s "$work/display" ]; then
    echo "FAIL: Xvfb did not start"
    exit 1
fi
export DISPLAY=":$(cat "$work/display")"

(cd "$work" && QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy exec "$game") >/dev/null 2>&1 &
pid=$!

box=
for _ in $(seq 600); do
    box=$(xdotool search --name "^Application Error$" 2>/dev/null | head -1)
    [ -n "$box" ] && break
    sleep 0.05
done
if [ -z "$box" ]; then
    echo "FAIL: no 'Application Error' box"
    exit 1
fi
if xdotool search --name "^Сдвигайки$" >/dev/null 2>&1; then
    echo "FAIL: the main window was shown"
    exit 1
fi
xdotool windowfocus --sync "$box"
xdotool key Return
for _ in $(seq 400); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
wait "$pid"
status=$?
if [ "$status" -ne 1 ]; then
    echo "FAIL: exit code $status, not 1"
    exit 1
fi
echo "start-up failure: box shown, exit code 1"
