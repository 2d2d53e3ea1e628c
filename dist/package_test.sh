#!/bin/sh
# Builds the Debian package from a copy of the tree, checks it with lintian, installs it
# with dpkg into a scratch root, starts the installed game there on an X server of its own
# as a new player would, and removes the package again.
#   package_test.sh SOURCE_DIR WORK_DIR
# Exits 77 (skipped) when the Debian tools or the X server are missing.
set -eu
source=$(cd "$1" && pwd)
mkdir -p "$2"
work=$(cd "$2" && pwd)
jobs=${SDV_JOBS:-$(nproc 2>/dev/null || echo 2)}
id=org.sdvigayki.Sdvigayki

for tool in dpkg-buildpackage dh lintian Xvfb xdotool xprop; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is missing (dpkg-dev, debhelper, lintian, xvfb, xdotool, x11-utils): skipped"
        exit 77
    fi
done

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# dpkg-buildpackage writes beside the tree and into debian/, so it builds a copy.
rm -rf "$work/src" "$work"/sdvigayki*_* "$work/root" "$work/home"
mkdir "$work/src"
(cd "$source" && tar --exclude='./build*' --exclude=./.git --exclude=./.cache -cf - .) | tar -C "$work/src" -xf -
echo "Building the package (log: $work/build.log)"
# DH_VERBOSE: the log shows every compile and link, whose flags are checked below.
if ! (cd "$work/src" && DH_VERBOSE=1 dpkg-buildpackage -b -us -uc -j"$jobs") >"$work/build.log" 2>&1; then
    tail -40 "$work/build.log"
    echo "FAIL: dpkg-buildpackage"
    exit 1
fi
deb=$(ls "$work"/sdvigayki_*.deb)

# Every tag counts, the informational, pedantic and experimental ones too; an override in
# debian/ says why its tag does not apply.
lintian -I -E --pedantic "$work"/sdvigayki_*.changes >"$work/lintian.log" 2>&1 || true
if grep -v 'running with root privileges' "$work/lintian.log"; then
    fail "lintian has something to say"
else
    echo "lintian: no tags"
fi

# The Debian build flags reach every compile of the game's own code (and its links:
# the programs' own hardening is checked once installed).
compiles=$(grep -E '^cd .* && /usr/bin/c\+\+ .* -c /.*/src/(core|platform|sound|ui|tools|assets)/' "$work/build.log" || true)
[ -n "$compiles" ] || fail "no compile of the game's code in the build log"
unhardened=$(echo "$compiles" | grep -v -e '-D_FORTIFY_SOURCE=2' -e '^$' || true)
[ -z "$unhardened" ] || fail "compiled without _FORTIFY_SOURCE: $(echo "$unhardened" | head -3)"
unprotected=$(echo "$compiles" | grep -v -e '-fstack-protector-strong' -e '^$' || true)
[ -z "$unprotected" ] || fail "compiled without the stack protector: $(echo "$unprotected" | head -3)"

field() { dpkg-deb -f "$deb" "$1"; }
for package in libsdl2-2.0-0 qt6-qpa-plugins fonts-liberation libqt6widgets6; do
    field Depends | grep -q "$package" || fail "Depends does not name $package: $(field Depends)"
done
for package in fonts-wine qt6-image-formats-plugins; do
    field Recommends | grep -q "$package" || fail "Recommends does not name $package: $(field Recommends)"
done
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/games/sdvigayki ./usr/games/sdvigayki-make-custom ./usr/libexec/sdvigayki/sdvigayki \
         ./usr/libexec/sdvigayki/sdvigayki-notice \
         ./usr/bin/sdvigayki-make-custom ./usr/share/games/sdvigayki/click.wav ./usr/share/games/sdvigayki/reefall.bmp \
         ./usr/share/man/man6/sdvigayki.6.gz ./usr/share/man/man6/sdvigayki-make-custom.6.gz \
         ./usr/share/applications/$id.desktop ./usr/share/metainfo/$id.metainfo.xml \
         ./usr/share/icons/hicolor/256x256/apps/$id.png ./usr/share/doc/sdvigayki/copyright; do
    echo "$contents" | grep -qx "$f" || fail "the package has no $f"
done
echo "$contents" | grep -E 'uninstall|manifest|LICENSE' && fail "the package holds CMake's uninstall files"

# dpkg installs it into an empty root of its own, without the dependencies there: the
# host's own Qt, SDL and fonts serve the game.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
: >"$root/var/lib/dpkg/status"
: >"$root/var/lib/dpkg/available"
dpkg_root() { dpkg --root="$root" --force-depends --force-script-chrootless --force-not-root "$@" >>"$work/dpkg.log" 2>&1; }
dpkg_root -i "$deb" || { cat "$work/dpkg.log"; fail "dpkg -i"; exit 1; }
desktop="$root/usr/share/applications/$id.desktop"
grep -qx 'Exec=/usr/games/sdvigayki' "$desktop" || fail "the desktop entry's $(grep Exec= "$desktop")"
sh "$source/dist/runpath_test.sh" "$root/usr" >/dev/null || fail "an installed program has an RPATH or RUNPATH"

# The installed game on a fresh X server, for a player with an empty home.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
game=
trap 'kill $game $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 400); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$(cat "$work/display")"
home="$work/home"
mkdir "$home"
(cd / && exec env -u XDG_DATA_HOME HOME="$home" QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy \
    "$root/usr/games/sdvigayki") >"$work/game.log" 2>&1 &
game=$!
window=
for _ in $(seq 600); do
    window=$(xdotool search --name '^Сдвигайки$' 2>/dev/null | head -1)
    [ -n "$window" ] && break
    kill -0 "$game" 2>/dev/null || break
    sleep 0.05
done
if [ -z "$window" ]; then
    cat "$work/game.log"
    fail "the installed game shows no window"
else
    # A shell pairs the window with the menu entry by its class.
    class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
    xprop -id "$window" WM_CLASS | grep -qx "WM_CLASS(STRING) = \"$class\", \"$class\"" ||
        fail "the window's $(xprop -id "$window" WM_CLASS) is not the desktop entry's StartupWMClass=$class"
    # The window icon's sizes, for taskbars and switchers: _NET_WM_ICON holds width,
    # height, pixels.
    sizes=$(xprop -id "$window" -notype 32c _NET_WM_ICON | tr -d ' ' | sed 's/^_NET_WM_ICON=//' | tr ',' '\n' | awk '
        BEGIN { n = 0 } { v[n++] = $1 } END { for (i = 0; i + 1 < n; i += 2 + v[i] * v[i + 1]) printf "%s×%s ", v[i], v[i + 1] }')
    for size in 16 32 48 64; do
        case " $sizes" in
            *" $size×$size "*) ;;
            *) fail "the window's icon has no $size × $size image (it has: ${sizes:-none})" ;;
        esac
    done
fi
folder="$home/.local/share/sdvigayki"
[ "$(readlink "$folder/click.wav")" = "$root/usr/share/games/sdvigayki/click.wav" ] ||
    fail "the player's game folder does not link the installed click.wav: $(ls -l "$folder" 2>&1 | head -3)"
kill "$game" 2>/dev/null || true
wait "$game" 2>/dev/null || true
game=

# A player whose home cannot be written gets the game all the same, beside a box that says
# why. As root every folder is writable, so that player is another user there.
locked="$work/locked"
mkdir -p "$locked"
if [ "$(id -u)" -eq 0 ]; then
    chown 65534:65534 "$locked"
    set -- setpriv --reuid=65534 --regid=65534 --clear-groups
else
    set --
fi
chmod 555 "$locked"
(cd / && exec "$@" env -u XDG_DATA_HOME HOME="$locked" QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy \
    "$root/usr/games/sdvigayki") >"$work/locked.log" 2>&1 &
game=$!
window= box=
for _ in $(seq 600); do
    window=$(xdotool search --onlyvisible --classname '^sdvigayki$' 2>/dev/null | head -1)
    box=$(xdotool search --onlyvisible --classname '^sdvigayki-notice$' 2>/dev/null | head -1)
    [ -n "$window" ] && [ -n "$box" ] && break
    kill -0 "$game" 2>/dev/null || break
    sleep 0.05
done
[ -n "$window" ] || { cat "$work/locked.log"; fail "with a read-only home the game shows no window"; }
[ -n "$box" ] || { cat "$work/locked.log"; fail "with a read-only home no box says why"; }
[ -z "$box" ] || [ "$(xdotool getwindowname "$box")" = Сдвигайки ] || fail "the box's title is $(xdotool getwindowname "$box")"
if [ -n "$window" ] && [ -n "$box" ] && command -v import >/dev/null; then
    xdotool windowmove "$box" 0 0 windowmove "$window" 0 300 2>/dev/null || true
    sleep 0.5
    import -window root "$work/locked.png" 2>/dev/null && echo "A read-only home, as the player sees it: $work/locked.png"
fi
grep -q "playing in $root/usr/share/games/sdvigayki" "$work/locked.log" || fail "the launcher's output with a read-only home: $(cat "$work/locked.log")"
[ -n "$box" ] && kill "$(xdotool getwindowpid "$box")" 2>/dev/null || true
kill "$game" 2>/dev/null || true
wait "$game" 2>/dev/null || true
game=
chmod 755 "$locked"

# Every program is hardened as linked: position-independent, bound at start, its
# relocations read-only, and with the stack protector.
for program in usr/libexec/sdvigayki/sdvigayki usr/libexec/sdvigayki/sdvigayki-notice usr/games/sdvigayki-make-custom; do
    dynamic=$(readelf -dW "$root/$program")
    echo "$dynamic" | grep -q 'FLAGS_1.*PIE' || fail "$program is not position-independent"
    echo "$dynamic" | grep -Eq 'BIND_NOW|FLAGS_1.* NOW' || fail "$program is not bound at start"
    readelf -lW "$root/$program" | grep -q GNU_RELRO || fail "$program has no read-only relocations"
    nm -D "$root/$program" | grep -q __stack_chk_fail || fail "$program has no stack protector"
done

# The installed command puts the player's own set into the game folder.
(cd / && env -u XDG_DATA_HOME HOME="$home" "$root/usr/games/sdvigayki-make-custom" \
    "$root/usr/share/games/sdvigayki/reefall.bmp") >/dev/null || fail "sdvigayki-make-custom"
[ -f "$folder/customall.bmp" ] || fail "no custom set in $folder"

dpkg_root -r sdvigayki || { cat "$work/dpkg.log"; fail "dpkg -r"; }
left=$(cd "$root" && find . -path ./var/lib/dpkg -prune -o -not -type d -print)
[ -z "$left" ] || fail "removing the package left $left"

[ $failures -eq 0 ] || exit 1
echo "package built, lintian-clean, installed, started, made a set, removed: all fine"
