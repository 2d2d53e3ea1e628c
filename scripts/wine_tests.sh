#!/usr/bin/env bash
# Runs the tests of a Windows cross build under Wine, with one Wine prefix and one X
# server for the whole run, both made here and removed at the end:
#   scripts/wine_tests.sh BUILD_DIR [CTEST_ARGS...]
# Every test program then starts in the same prepared prefix (scripts/wine_run.sh).
# Sound goes through Wine's ALSA driver into WAV files instead of a device, one file for
# each opening of the output: the tests find the first in SDV_WINE_AUDIO_FILE and the
# next ones beside it, named SDV_WINE_AUDIO_FILE.0001, .0002 and so on.
set -euo pipefail

[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR [CTEST_ARGS...]" >&2; exit 2; }
build=$(cd "$1" && pwd)
shift

find_tool() {
    local name
    for name in "$@"; do
        command -v "$name" 2>/dev/null && return 0
        [ -x "/usr/lib/wine/$name" ] && { echo "/usr/lib/wine/$name"; return 0; }
    done
    echo "wine_tests.sh: none of $* found (Debian package wine64)" >&2
    return 1
}
# Debian's wine64 package puts its loader in /usr/lib/wine; the wine package adds the
# wrappers in /usr/bin.
SDV_WINE=$(find_tool wine64 wine)
wineserver=$(find_tool wineserver64 wineserver)
export SDV_WINE

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }
started=$(now)

tmp=$(mktemp -d "${TMPDIR:-/tmp}/sdv-wine.XXXXXX")
xvfb_pid=
cleanup() {
    if [ -d "$tmp/prefix" ]; then
        WINEPREFIX="$tmp/prefix" "$wineserver" -k 2>/dev/null || true
        WINEPREFIX="$tmp/prefix" "$wineserver" -w 2>/dev/null || true
    fi
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

export WINEPREFIX="$tmp/prefix" WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko to offer, and no menu entries written into the user's desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# A home of its own, so the prefix's Desktop and Documents are not the user's.
mkdir "$tmp/home"
export HOME="$tmp/home"

# The X server picks a free display itself and tells it on the file descriptor. Its
# screen is large enough that at 192 DPI it is still 800 pixels wide at 96, so that a box
# that wraps its text at half the screen's width wraps it there as at 96 DPI.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$tmp/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$tmp/xvfb.log" >&2; exit 1; }
    sleep 0.1
done
[ -s "$tmp/display" ] || { echo "wine_tests.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$tmp/display")"

# ALSA reads only this config: its default device writes what is played into WAV files
# and needs no sound card. Each opening of the device makes a new file, in the format
# Wine opened it with: SDV_WINE_AUDIO_FILE first, then SDV_WINE_AUDIO_FILE.0001, .0002, ...
mkdir "$tmp/audio"
export SDV_WINE_AUDIO_FILE="$tmp/audio/played.wav"
cat >"$tmp/asound.conf" <<CONF
pcm.!default {
    type file
    slave.pcm { type null }
    file "$SDV_WINE_AUDIO_FILE"
    format wav
    truncate false
}
CONF
export ALSA_CONFIG_PATH="$tmp/asound.conf"

mkdir "$WINEPREFIX"
# One server for the whole run, so that each program starts without a new one.
"$wineserver" -p
"$SDV_WINE" wineboot -i >"$tmp/wineboot.log" 2>&1 || { cat "$tmp/wineboot.log" >&2; exit 1; }
# Wine would try PulseAudio first.
cat >"$tmp/audio.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Drivers]
"Audio"="alsa"
REG
"$SDV_WINE" regedit /S "$tmp/audio.reg"
echo "Wine prefix ready in $(elapsed "$started") s (display $DISPLAY)"

status=0
ctest --test-dir "$build" --output-on-failure "$@" || status=$?
echo "Windows tests under Wine took $(elapsed "$started") s in all"
exit $status
