#!/bin/sh
# The README's install, build and package commands as a reader pastes them, taken from the
# README itself and run in a copy of the tree, on a throwaway layer over the machine's
# /usr, /etc and /var (a mount namespace of its own), with sudo's own PATH:
# - Packaging: apt installs the build dependencies, dpkg-buildpackage builds the package,
#   apt installs it from where it lies;
# - the player's own set and the set for every player through the installed package: a
#   new player's game folder gets the machine-wide set, the first player keeps their own;
#   made without root, the machine-wide folder is refused with the reason;
# - the package removed; CMake's Release build installed into ~/.local and /usr/local and
#   uninstalled again, the machine-wide set staying.
# Every other command of the README is named below with the test that runs it, and one
# the README gains without either fails this test.
#   readme_test.sh SOURCE_DIR WORK_DIR
# Exits 77 (skipped) without root, unshare, Xvfb or xdotool.
set -eu
source=$(cd "$1" && pwd)
mkdir -p "$2"
work=$(cd "$2" && pwd)
jobs=${SDV_JOBS:-$(nproc 2>/dev/null || echo 2)}
readme=$source/README.md

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The README's commands: the indented lines of its code blocks that start with one.
commands() {
    sed -n 's/^    \(\(scripts\/\|sudo \|cmake \|dpkg-buildpackage\|sdvigayki\|build\/\|~\/\|node \|ctest \).*\)$/\1/p' "$readme"
}
# The block of commands holding the line that starts with $1.
block() {
    awk -v start="$1" '
        /^    [^ ]/ { line = substr($0, 5); if (!found && index(line, start) == 1) found = 1; if (cur == "") cur = line; else cur = cur "\n" line; next }
        { if (found) { print cur; found = 0; done = 1; exit } cur = "" }
        END { if (found && !done) print cur }' "$readme"
}

# The one command that starts with $1.
line() {
    commands | awk -v start="$1" 'index($0, start) == 1 { print; exit }'
}

if [ "${3-}" != --inside ]; then
    # Run elsewhere, as written: the line's beginning, and the test that runs it.
    elsewhere='scripts/bootstrap.sh run	setup.PackageLists checks what it installs; the Release build below is its build
scripts/bootstrap.sh test	.ci/run
scripts/bootstrap.sh web	scripts/bootstrap.sh test (its first step)
scripts/bootstrap.sh serve	scripts/bootstrap.sh test builds the same site; web.* serve it
scripts/bootstrap.sh windows	scripts/bootstrap.sh test (its last step)
cmake -S . -B build-win64	scripts/bootstrap.sh test (its last step)
cmake --build build-win64	scripts/bootstrap.sh test (its last step)'
    here='sudo apt install dpkg-dev
dpkg-buildpackage -b -us -uc
sudo apt install ../sdvigayki_
sdvigayki-make-custom photo.jpg
sudo sdvigayki-make-custom photo.jpg /usr/local/share/sdvigayki
build/setmaker/linux/sdvigayki-make-custom
scripts/bootstrap.sh run --dry-run
cmake -S . -B build-release
cmake --build build-release
cmake --install build-release
cmake --install build --prefix ~/.local
sudo cmake --install build --prefix /usr/local
~/.local/bin/sdvigayki-uninstall
sudo /usr/local/bin/sdvigayki-uninstall'
    known=$(printf '%s\n%s\n' "$here" "$(echo "$elsewhere" | cut -f1)")
    commands | while IFS= read -r line; do
        matched=
        while IFS= read -r start; do
            case $line in "$start"*) matched=1 ;; esac
        done <<EOF
$known
EOF
        [ -n "$matched" ] || { echo "FAIL: no test runs the README's command: $line" >&2; echo x; }
    done >"$work/unknown"
    [ -s "$work/unknown" ] && failures=$((failures + 1))

    # The layer as below, tried on a folder of its own.
    probe=$work/probe
    mkdir -p "$probe/lower" "$probe/layer"
    if [ "$(id -u)" -ne 0 ] || ! unshare --mount --propagation private sh -c \
        'mount -t tmpfs tmpfs "$1" && mkdir "$1/u" "$1/w" "$1/m" && mount -t overlay overlay -o "lowerdir=$2,upperdir=$1/u,workdir=$1/w" "$1/m"' \
        sh "$probe/layer" "$probe/lower" 2>/dev/null; then
        echo "running the README's commands needs root, a mount namespace and overlayfs: skipped"
        [ $failures -eq 0 ] || exit 1
        exit 77
    fi
    for tool in apt dpkg-buildpackage Xvfb xdotool setpriv; do
        command -v "$tool" >/dev/null || { echo "$tool is missing: skipped"; exit 77; }
    done
    rm -rf "$work/src" "$work"/sdvigayki*_* "$work/layer" "$work/home" "$work/newplayer"
    mkdir -p "$work/src" "$work/layer"
    (cd "$source" && tar --exclude='./build*' --exclude=./.git --exclude=./.cache --exclude=./tests/web/node_modules -cf - .) |
        tar -C "$work/src" -xf -
    status=0
    unshare --mount --propagation private sh "$0" "$source" "$work" --inside || status=$?
    [ $failures -eq 0 ] || exit 1
    exit $status
fi

# Inside the namespace: the layer over the system, gone when the namespace ends.
layer=$work/layer
mount -t tmpfs tmpfs "$layer"
for d in usr etc var; do
    mkdir -p "$layer/$d/upper" "$layer/$d/work"
    mount -t overlay overlay -o "lowerdir=/$d,upperdir=$layer/$d/upper,workdir=$layer/$d/work" "/$d"
done
rm -rf /usr/local/share/sdvigayki
# The man page index is not rebuilt at every install here; a reader answers apt's yes.
echo 'man-db man-db/auto-update boolean false' | debconf-set-selections 2>/dev/null || true
printf 'APT::Get::Assume-Yes "true";\nAPT::Install-Recommends "true";\n' >"$layer/apt.conf"
export APT_CONFIG="$layer/apt.conf" DEBIAN_FRONTEND=noninteractive
# As Debian's sudo runs a command: by its own PATH, which has no /usr/games.
if ! command -v sudo >/dev/null; then
    sudo() { env PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"; }
fi
export PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games   # a player's
export HOME="$work/home" OMP_NUM_THREADS=$jobs DEB_BUILD_OPTIONS="parallel=$jobs"
unset XDG_DATA_HOME
mkdir -p "$HOME"

# Runs the README's block that holds the command starting with $1 (paste_block), or that
# command alone (paste), in the tree's copy, logging it.
paste_block() { paste_text "$1" "$(block "$1")"; }
paste() { paste_text "$1" "$(line "$1")"; }
paste_text() {
    text=$2
    [ -n "$text" ] || { fail "the README has no command starting with $1"; return 1; }
    printf '$ %s\n' "$text" | sed '2,$s/^/$ /' >>"$work/readme.log"
    (cd "$work/src" && eval "$text") >>"$work/readme.log" 2>&1 || {
        tail -30 "$work/readme.log"
        fail "the README's commands failed: $text"
        return 1
    }
}

echo "Packaging, as the README says (log: $work/readme.log)"
paste_block "sudo apt install dpkg-dev" || exit 1
dpkg -s sdvigayki 2>/dev/null | grep -q '^Status: install ok installed' || fail "apt did not install the package"

cp "$source/setmaker/testdata/pattern.jpg" "$work/src/photo.jpg"
paste "sdvigayki-make-custom photo.jpg"   # the player's own set
paste "sudo sdvigayki-make-custom photo.jpg /usr/local/share/sdvigayki"   # every player's
[ -f "$HOME/.local/share/sdvigayki/customall.bmp" ] || fail "no set in the player's game folder"
for name in custom1.bmp custom15.bmp customall.bmp; do
    [ -f "/usr/local/share/sdvigayki/$name" ] || fail "no $name in /usr/local/share/sdvigayki"
done

# Without root, the machine-wide folder is refused, and says why.
mkdir -p "$layer/nobody"
cp "$work/src/photo.jpg" "$layer/nobody/"
chmod -R a+rX "$layer/nobody"
code=0
setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$layer/nobody" \
    sdvigayki-make-custom "$layer/nobody/photo.jpg" /usr/local/share/sdvigayki-other 2>"$layer/nobody.err" || code=$?
[ $code -eq 6 ] || fail "sdvigayki-make-custom without root into /usr/local/share exits $code"
grep -q 'made as root' "$layer/nobody.err" || fail "without root: $(cat "$layer/nobody.err")"

# A new player starts the installed game and has the machine's set; the first keeps theirs.
exec 3>"$layer/display"
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
game=
trap 'kill $game $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 400); do [ -s "$layer/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$layer/display")"
play() {
    (cd / && exec env HOME="$1" QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy sdvigayki) >"$1.log" 2>&1 &
    game=$!
    window=
    for _ in $(seq 600); do
        window=$(xdotool search --name '^Сдвигайки$' 2>/dev/null | head -1)
        [ -n "$window" ] && break
        kill -0 "$game" 2>/dev/null || break
        sleep 0.05
    done
    [ -n "$window" ] || { cat "$1.log"; fail "the installed game shows no window for $1"; }
    kill "$game" 2>/dev/null || true
    wait "$game" 2>/dev/null || true
    game=
}
newplayer=$work/newplayer
mkdir -p "$newplayer"
play "$newplayer"
for name in custom1.bmp custom15.bmp customall.bmp; do
    [ "$(readlink "$newplayer/.local/share/sdvigayki/$name")" = "/usr/local/share/sdvigayki/$name" ] ||
        fail "a new player's $name: $(ls -l "$newplayer/.local/share/sdvigayki/$name" 2>&1)"
done
play "$HOME"
[ ! -L "$HOME/.local/share/sdvigayki/customall.bmp" ] || fail "the player's own set was replaced by the machine's"
kill $xvfb 2>/dev/null || true

sudo apt remove sdvigayki >>"$work/readme.log" 2>&1 || fail "sudo apt remove sdvigayki"
[ ! -e /usr/games/sdvigayki ] || fail "the package is still installed"

echo "CMake's build and install, as the README says"
paste "scripts/bootstrap.sh run --dry-run"
paste_block "cmake -S . -B build-release" || exit 1
[ -x "$HOME/.local/bin/sdvigayki" ] || fail "no ~/.local/bin/sdvigayki"
# The game as scripts/bootstrap.sh run leaves it in build/: here the Release build.
ln -s build-release "$work/src/build"
paste "build/setmaker/linux/sdvigayki-make-custom"
[ -f "$work/src/build/game/customall.bmp" ] || fail "no set in build/game"
paste_block "cmake --install build --prefix ~/.local"
paste_block "sudo cmake --install build --prefix /usr/local"
[ -x /usr/local/bin/sdvigayki ] || fail "no /usr/local/bin/sdvigayki"
paste_block "~/.local/bin/sdvigayki-uninstall"
[ ! -e "$HOME/.local/bin/sdvigayki" ] || fail "~/.local/bin/sdvigayki is still there"
[ ! -e /usr/local/bin/sdvigayki ] || fail "/usr/local/bin/sdvigayki is still there"
[ -f /usr/local/share/sdvigayki/customall.bmp ] || fail "the uninstall removed the set for every player"

[ $failures -eq 0 ] || exit 1
echo "every README command run here worked as written"
