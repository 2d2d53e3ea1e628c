#!/usr/bin/env bash
# What the game says at start when something is missing, and only that:
# - without a display (none set, or one that cannot be reached) one line, in Russian and
#   English, that it needs one, and exit code 1;
# - without a sound card, a game played on its own X server prints no library's messages
#   (ALSA's among them), only the game's own line that it plays silent.
#   quiet_start_test.sh GAME
set -u
game=$(readlink -f "$1")
folder=$(dirname "$game")
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

work=$(mktemp -d)
xvfb= pid=
trap 'kill $xvfb $pid 2>/dev/null; rm -rf "$work"' EXIT
mkdir -m 700 "$work/run"
# A player's session: its runtime folder, no test settings of Qt's or SDL's.
base=(env -u QT_QPA_PLATFORM -u SDL_AUDIODRIVER -u WAYLAND_DISPLAY -u DISPLAY XDG_RUNTIME_DIR="$work/run")

while IFS='|' read -r what display; do
    if [ -z "$display" ]; then
        (cd "$folder" && exec "${base[@]}" "$game") >"$work/out" 2>&1
    else
        (cd "$folder" && exec "${base[@]}" DISPLAY="$display" "$game") >"$work/out" 2>&1
    fi
    status=$?
    [ $status -eq 1 ] || fail "$what: exit code $status, not 1"
    [ "$(wc -l <"$work/out")" -eq 1 ] || fail "$what: not one line: $(cat "$work/out")"
    grep -q '^sdvigayki: игре нужен дисплей (X11 или Wayland).* / the game needs a display (X11 or Wayland)' "$work/out" ||
        fail "$what: $(cat "$work/out")"
done <<'CASES'
no display set|
a display that is not there|:65000
CASES

if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
    echo "Xvfb or xdotool missing: the start without a sound card skipped"
    [ $failures -eq 0 ] || exit 1
    exit 77
fi
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 400); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
# No sound server to be reached, and an ALSA card no machine has: SDL tries them all.
(cd "$folder" && exec "${base[@]}" DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb ALSA_CARD=sdvigayki-none \
    PULSE_SERVER="unix:$work/none" PIPEWIRE_REMOTE="$work/none" "$game") >"$work/out" 2>&1 &
pid=$!
window=
for _ in $(seq 600); do
    window=$(DISPLAY=":$(cat "$work/display")" xdotool search --name '^Сдвигайки$' 2>/dev/null | head -1)
    [ -n "$window" ] && break
    sleep 0.05
done
export DISPLAY=":$(cat "$work/display")"
if [ -z "$window" ]; then
    fail "no main window: $(cat "$work/out")"
else
    # Return skips the splash and deals; a click on every cell moves a tile, with its sound.
    # Clicked again until the sound output has been tried, as the board may come late.
    xdotool key --window "$window" Return
    for _ in $(seq 40); do
        for row in 0 1 2 3; do
            for column in 0 1 2 3; do
                xdotool mousemove --window "$window" $((40 + 52 * column)) $((58 + 52 * row)) click 1
            done
        done
        sleep 0.25
        grep -q 'no sound output' "$work/out" && break
    done
    grep -q '^sdvigayki: no sound output' "$work/out" || fail "no line says the game plays silent: $(cat "$work/out")"
    [ -z "${SDV_QUIET_START_SHOT-}" ] || import -window root "$SDV_QUIET_START_SHOT"
    others=$(grep -v '^sdvigayki: ' "$work/out")
    [ -z "$others" ] || fail "more than the game's own lines without a sound card: $others"
fi
kill $pid 2>/dev/null
wait $pid 2>/dev/null
pid=

[ $failures -eq 0 ] || exit 1
echo "no display: one line and exit code 1; no sound card: the game's own line alone"
