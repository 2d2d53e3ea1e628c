#!/bin/sh
# Installs the build into temporary prefixes and checks the tree a desktop expects, the
# launcher and the player's game folder (against a stub game and a stub box, so no window
# opens), where that folder can and where it cannot be set up, the
# custom-set command, and the uninstall command: without the rights it needs, with files
# of the player's own, after a reinstall, in a moved prefix and in a DESTDIR staging tree.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -eu
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
id=org.sdvigayki.Sdvigayki

tmp=$(mktemp -d)
chmod 755 "$tmp"   # an uninstall runs as another user below
manifest="$build/install_manifest.txt"
[ -e "$manifest" ] && cp "$manifest" "$tmp/saved_manifest"
cleanup() {
    rm -f "$manifest"
    [ -f "$tmp/saved_manifest" ] && cp "$tmp/saved_manifest" "$manifest"
    chmod -R u+w "$tmp" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

install_into() {   # PREFIX [DESTDIR]
    if ! DESTDIR=${2-} cmake --install "$build" --prefix "$1" >"$tmp/install.log" 2>&1; then
        cat "$tmp/install.log"
        fail "cmake --install --prefix $1 ${2:+with DESTDIR $2}"
        return 1
    fi
}
# Every file and folder under a folder, with symbolic links' targets.
tree_of() { (cd "$1" && find . | LC_ALL=C sort | while IFS= read -r f; do [ -L "$f" ] && f="$f -> $(readlink "$f")"; echo "$f"; done); }

# CMake's own list in the build folder, left by an install as another user (sudo), cannot be
# written over but can be removed; a link into nowhere stands in for it, as root writes anywhere.
rm -f "$manifest"
ln -s "$tmp/nowhere/install_manifest.txt" "$manifest"
prefix="$tmp/prefix with space"
install_into "$prefix" || exit 1
[ -f "$manifest" ] && [ ! -L "$manifest" ] || fail "the install did not replace the build folder's list"

for f in bin/sdvigayki bin/sdvigayki-make-custom bin/sdvigayki-uninstall libexec/sdvigayki/sdvigayki; do
    [ -x "$prefix/$f" ] || fail "$f is not an installed program"
done
data="$prefix/share/sdvigayki"
for f in classall.bmp carall.bmp reefall.bmp click.wav success.wav install_manifest.txt; do
    [ -s "$data/$f" ] || fail "share/sdvigayki/$f is missing"
done
for set in car reef; do
    k=1
    while [ $k -le 15 ]; do
        [ -s "$data/$set$k.bmp" ] || fail "share/sdvigayki/$set$k.bmp is missing"
        k=$((k + 1))
    done
done
[ -e "$data/custom1.bmp" ] && fail "a custom set is installed: the player makes it"
for f in share/man/man6/sdvigayki.6 share/man/man6/sdvigayki-make-custom.6 share/doc/sdvigayki/LICENSE; do
    [ -s "$prefix/$f" ] || fail "$f is missing"
done
sh "$source/dist/runpath_test.sh" "$prefix" >/dev/null || fail "an installed program has an RPATH or RUNPATH"

# Each icon is a PNG of its own size.
for size in 16 32 48 64 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
    if [ ! -s "$icon" ]; then fail "no ${size}x$size icon"; continue; fi
    header=$(od -An -tx1 -N24 "$icon" | tr -d ' \n')
    want=$(printf '%08x%08x' "$size" "$size")
    [ "${header#89504e470d0a1a0a}" != "$header" ] || fail "the ${size}x$size icon is not a PNG"
    [ "${header#????????????????????????????????}" = "$want" ] || fail "the ${size}x$size icon has header $header"
done

desktop="$prefix/share/applications/$id.desktop"
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
[ -s "$desktop" ] || fail "no desktop entry"
[ -s "$metainfo" ] || fail "no metainfo"
grep -qx "Exec=\"$prefix/bin/sdvigayki\"" "$desktop" || fail "the desktop entry does not start $prefix/bin/sdvigayki: $(grep Exec= "$desktop")"
grep -qx 'Categories=Game;LogicGame;' "$desktop" || fail "the desktop entry's categories"
grep -qx 'Name\[ru\]=Сдвигайки' "$desktop" || fail "the desktop entry's Russian name"
grep -qx 'StartupWMClass=sdvigayki' "$desktop" || fail "the desktop entry does not name the game's window class"
grep -q '<project_license>MIT</project_license>' "$metainfo" || fail "the metainfo names no project licence"
grep -q '<url type="homepage">https://' "$metainfo" || fail "the metainfo has no homepage"
grep -q '<screenshot type="default">' "$metainfo" || fail "the metainfo has no screenshot"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate"
else
    echo "desktop-file-validate is not installed (desktop-file-utils): not checked"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
else
    echo "appstreamcli is not installed (appstream): not checked"
fi

# A prefix that needs quoting in the desktop entry's Exec.
odd="$tmp/odd \"\$HOME\" \`x\` 100%"
install_into "$odd" || exit 1
grep -qxF 'Exec="'"$tmp"'/odd \\"\\$HOME\\" \\`x\\` 100%%/bin/sdvigayki"' "$odd/share/applications/$id.desktop" ||
    fail "the desktop entry's Exec for an odd prefix: $(grep Exec= "$odd/share/applications/$id.desktop")"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$odd/share/applications/$id.desktop" || fail "desktop-file-validate, odd prefix"
fi
"$odd/bin/sdvigayki-uninstall" >/dev/null || fail "uninstall from the odd prefix"
[ -e "$odd" ] && fail "the odd prefix is left: $(tree_of "$odd")"

# The launcher starts the game in the player's game folder, set up with links to the
# installed data: from anywhere, through a symbolic link, and after the tree has moved.
# The stub stands in for the game and tells its folder.
cp "$prefix/libexec/sdvigayki/sdvigayki" "$tmp/real_game"
printf '#!/bin/sh\npwd -P\n' >"$prefix/libexec/sdvigayki/sdvigayki"
ln -s "$prefix/bin/sdvigayki" "$tmp/linked_launcher"
home="$tmp/home"
mkdir "$home"
launch() {   # LAUNCHER [VARIABLE=VALUE...]: the game's folder
    launcher=$1
    shift
    (cd / && env -u XDG_DATA_HOME HOME="$home" "$@" "$launcher")
}
folder="$home/.local/share/sdvigayki"
check_links() {   # DATA: every data file is linked from the game folder
    for f in "$1"/*.bmp "$1"/*.wav; do
        name=${f##*/}
        [ "$name" = car1.bmp ] && continue   # the player's own below
        [ "$(readlink "$folder/$name")" = "$(cd "$1" && pwd -P)/$name" ] ||
            fail "$name in the game folder is not a link to $1/$name: $(ls -l "$folder/$name" 2>&1)"
    done
}
mkdir -p "$folder"
echo "the player's own" >"$folder/car1.bmp"
ln -s "$tmp/elsewhere.bmp" "$folder/reef1.bmp"
[ "$(launch "$prefix/bin/sdvigayki")" = "$(cd "$folder" && pwd -P)" ] || fail "the launcher does not start the game in $folder"
[ "$(cat "$folder/car1.bmp")" = "the player's own" ] || fail "the launcher replaced the player's own car1.bmp"
[ "$(readlink "$folder/reef1.bmp")" = "$tmp/elsewhere.bmp" ] || fail "the launcher replaced the player's own link reef1.bmp"
rm "$folder/reef1.bmp"
[ "$(launch "$tmp/linked_launcher")" = "$(cd "$folder" && pwd -P)" ] || fail "the launcher through a link does not start the game in $folder"
check_links "$data"
[ "$(launch "$prefix/bin/sdvigayki" XDG_DATA_HOME="$tmp/xdg")" = "$tmp/xdg/sdvigayki" ] || fail "the launcher ignores XDG_DATA_HOME"
[ "$(launch "$prefix/bin/sdvigayki" XDG_DATA_HOME=relative)" = "$(cd "$folder" && pwd -P)" ] || fail "the launcher takes a relative XDG_DATA_HOME"

# Where the game folder cannot be set up, the game plays in the installed data folder and
# the launcher's box says why; what is missing is made at the next start that can. The
# stub box keeps what it was to show. As root every folder is writable, so the player is
# another user there.
notices="$tmp/notices"
mkdir "$notices"
chmod 777 "$notices"
cp "$prefix/libexec/sdvigayki/sdvigayki-notice" "$tmp/real_notice"
printf '#!/bin/sh\ncat >"%s/shown.$$"\n' "$notices" >"$prefix/libexec/sdvigayki/sdvigayki-notice"
player="$tmp/player"
if [ "$(id -u)" -eq 0 ]; then
    as_player() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
else
    as_player() { "$@"; }
fi
# CASE: how the player's folder is, what the launcher does with it, what it tells the player.
launcher_case() {   # NAME SETUP WHERE(folder|data) TOLD(told|silent) [REPAIR]
    name=$1 where=$3 told=$4 repair=${5-}
    rm -rf "$player" "$notices"/*
    mkdir -p "$player"
    pfolder="$player/.local/share/sdvigayki"
    home_var="HOME=$player"
    eval "$2"
    [ "$(id -u)" -eq 0 ] && [ "$name" != "foreign-owned game folder" ] && chown -R 65534:65534 "$player"
    got=$(cd / && as_player env -u XDG_DATA_HOME -u HOME $home_var "$prefix/bin/sdvigayki" 2>"$tmp/err")
    case $where in
        folder) want=$(cd "$pfolder" 2>/dev/null && pwd -P) ;;
        data) want=$(cd "$data" && pwd -P) ;;
    esac
    [ -n "$got" ] && [ "$got" = "$want" ] || fail "$name: the game starts in '$got', not in the $where folder '$want'"
    shown=
    for _ in $(seq 100); do
        shown=$(cat "$notices"/shown.* 2>/dev/null || true)
        [ -n "$shown" ] || [ "$told" = silent ] || { sleep 0.05; continue; }
        break
    done
    if [ "$told" = told ]; then
        case $shown in
            *"$(cd "$data" && pwd -P)"*) ;;
            *) fail "$name: the box does not name the data folder: '$shown'" ;;
        esac
        if [ -n "$home_var" ]; then
            case $shown in *"$pfolder"*) ;; *) fail "$name: the box does not name the game folder: '$shown'" ;; esac
        fi
        grep -q "sdvigayki: .*$(cd "$data" && pwd -P)" "$tmp/err" || fail "$name: the launcher's error output: $(cat "$tmp/err")"
    else
        [ -z "$shown" ] || fail "$name: the launcher shows a box: $shown"
    fi
    if [ -n "$repair" ]; then
        eval "$repair"
        rm -f "$notices"/*
        got=$(cd / && as_player env -u XDG_DATA_HOME HOME="$player" "$prefix/bin/sdvigayki" 2>"$tmp/err")
        [ "$got" = "$(cd "$pfolder" 2>/dev/null && pwd -P)" ] || fail "$name, repaired: the game starts in '$got', not in $pfolder"
        for f in "$data"/*.bmp "$data"/*.wav; do
            [ "$(readlink "$pfolder/${f##*/}")" = "$(cd "$data" && pwd -P)/${f##*/}" ] ||
                { fail "$name, repaired: ${f##*/} is not linked: $(ls -l "$pfolder/${f##*/}" 2>&1)"; break; }
        done
        [ -z "$(ls "$notices")" ] || fail "$name, repaired: the launcher still shows a box"
    fi
}
launcher_case "read-only home" 'chmod 555 "$player"' data told 'chmod 755 "$player"'
launcher_case "read-only, half-made game folder" \
    'mkdir -p "$pfolder"; ln -s "$data/click.wav" "$pfolder/click.wav"; chmod 555 "$pfolder"' data told 'chmod 755 "$pfolder"'
launcher_case "read-only game folder, fully linked" \
    'mkdir -p "$pfolder"; for f in "$data"/*.bmp "$data"/*.wav; do ln -s "$(cd "$data" && pwd -P)/${f##*/}" "$pfolder/"; done; chmod 555 "$pfolder"' folder silent
if [ "$(id -u)" -eq 0 ]; then
    launcher_case "foreign-owned game folder" 'mkdir -p "$pfolder"; chown 65534:65534 "$player" "$player/.local" "$player/.local/share"' \
        data told 'chown 65534:65534 "$pfolder"'
fi
launcher_case "a file where the game folder should be" 'mkdir -p "$player/.local/share"; echo x >"$pfolder"' data told 'rm "$pfolder"'
launcher_case "a dangling link where the game folder should be" \
    'mkdir -p "$player/.local/share"; ln -s "$tmp/gone" "$pfolder"' data told 'rm "$pfolder"'
launcher_case "dangling links from an old install" \
    'mkdir -p "$pfolder"; for f in "$data"/*.wav "$data"/car*.bmp; do ln -s "$tmp/old/share/sdvigayki/${f##*/}" "$pfolder/"; done' \
    folder silent 'true'
launcher_case "no HOME" 'home_var=' data told ''
mv "$prefix" "$tmp/moved"
[ "$(launch "$tmp/moved/bin/sdvigayki")" = "$(cd "$folder" && pwd -P)" ] || fail "the moved launcher does not start the game in $folder"
check_links "$tmp/moved/share/sdvigayki"
mv "$tmp/moved" "$prefix"
cp "$tmp/real_game" "$prefix/libexec/sdvigayki/sdvigayki"
cp "$tmp/real_notice" "$prefix/libexec/sdvigayki/sdvigayki-notice"

# The installed command makes a set into the player's game folder, which it makes when missing.
rm -rf "$home/.local"
HOME="$home" "$prefix/bin/sdvigayki-make-custom" --help >/dev/null || fail "sdvigayki-make-custom --help"
(cd / && env -u XDG_DATA_HOME HOME="$home" "$prefix/bin/sdvigayki-make-custom" "$data/carall.bmp") >/dev/null ||
    fail "sdvigayki-make-custom into the game folder"
[ -f "$folder/custom15.bmp" ] && [ -f "$folder/customall.bmp" ] || fail "no custom set in $folder"
# And an administrator's set into the installed data folder, which the uninstall keeps.
"$prefix/bin/sdvigayki-make-custom" "$data/carall.bmp" "$data" >/dev/null || fail "sdvigayki-make-custom into the data folder"

# Uninstalling without the rights it needs removes nothing it may not, says so for every
# such file, exits non-zero and keeps its list for another try.
uninstall="$prefix/bin/sdvigayki-uninstall"
before=$(tree_of "$prefix")
if [ "$(id -u)" -eq 0 ]; then
    as_other() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
else
    chmod a-w "$prefix/bin" "$data"
    as_other() { "$@"; }
fi
if as_other "$uninstall" >"$tmp/out" 2>"$tmp/err"; then
    fail "an uninstall without the rights it needs exits 0"
fi
chmod u+w "$prefix/bin" "$data"
for f in bin/sdvigayki bin/sdvigayki-make-custom share/sdvigayki/click.wav; do
    [ -e "$prefix/$f" ] || fail "$f went without the rights to remove it"
    grep -q "cannot remove $prefix/$f: " "$tmp/err" || fail "no report on $f: $(cat "$tmp/err")"
done
left=$(cd "$prefix" && find . -type f -not -name 'custom*.bmp' -not -name install_manifest.txt -not -name sdvigayki-uninstall | wc -l)
reported=$(grep -c 'cannot remove' "$tmp/err" || true)
[ "$left" -eq "$reported" ] || fail "$left installed files are left but $reported reported"
[ -x "$uninstall" ] && [ -s "$data/install_manifest.txt" ] || fail "the failed uninstall did not keep its list and itself"
if [ "$(id -u)" -eq 0 ]; then
    [ "$(tree_of "$prefix")" = "$before" ] || fail "the uninstall without rights changed the prefix"
fi

# With the rights, it removes every installed file and the folders the install made; the
# administrator's set stays, and so does its folder.
"$uninstall" >"$tmp/out" 2>"$tmp/err" || fail "uninstall: $(cat "$tmp/err")"
want=$(printf '.\n./share\n./share/sdvigayki\n'; cd "$data" && for f in custom*.bmp; do echo "./share/sdvigayki/$f"; done | LC_ALL=C sort)
[ "$(tree_of "$prefix")" = "$want" ] || fail "after uninstalling, left: $(tree_of "$prefix")"
grep -q "Kept $data" "$tmp/out" || fail "the uninstall does not say why it keeps $data"
[ "$(readlink "$folder/custom1.bmp" || echo own)" = own ] && [ -s "$folder/custom1.bmp" ] || fail "the uninstall touched the player's game folder"
rm -rf "$prefix"

# Installed into ~/.local, the data folder is the game folder: the game plays there, the
# player's set goes there, and the uninstall leaves just that set.
install_into "$home/.local" || exit 1
printf '#!/bin/sh\npwd -P\n' >"$home/.local/libexec/sdvigayki/sdvigayki"
[ "$(launch "$home/.local/bin/sdvigayki")" = "$(cd "$folder" && pwd -P)" ] || fail "the launcher of ~/.local does not start the game in $folder"
[ -L "$folder/click.wav" ] && fail "the launcher of ~/.local linked the game folder to itself"
(cd / && env -u XDG_DATA_HOME HOME="$home" "$home/.local/bin/sdvigayki-make-custom" --force "$folder/carall.bmp") >/dev/null ||
    fail "sdvigayki-make-custom into ~/.local"
"$home/.local/bin/sdvigayki-uninstall" >/dev/null 2>"$tmp/err" || fail "uninstall from ~/.local: $(cat "$tmp/err")"
want=$(printf '.\n./share\n./share/sdvigayki\n'; cd "$folder" && for f in custom*.bmp; do echo "./share/sdvigayki/$f"; done | LC_ALL=C sort)
[ "$(tree_of "$home/.local")" = "$want" ] || fail "after uninstalling ~/.local, left: $(tree_of "$home/.local")"

# Two installs into one prefix are removed as one, together with the folders the first made.
# A file listed by the first that the second no longer installs goes too.
install_into "$prefix" || exit 1
echo old >"$data/old.bmp"
echo "file share/sdvigayki/old.bmp" >>"$data/install_manifest.txt"
install_into "$prefix" || exit 1
"$prefix/bin/sdvigayki-uninstall" >/dev/null 2>"$tmp/err" || fail "uninstall after a reinstall: $(cat "$tmp/err")"
[ -e "$prefix" ] && fail "after a reinstall, the uninstall left $(tree_of "$prefix")"

# A moved prefix is removed where it is now.
install_into "$tmp/first" || exit 1
mv "$tmp/first" "$tmp/second"
"$tmp/second/bin/sdvigayki-uninstall" >/dev/null 2>"$tmp/err" || fail "uninstall from a moved prefix: $(cat "$tmp/err")"
[ -e "$tmp/second" ] && fail "the moved prefix is left: $(tree_of "$tmp/second")"

# A staging tree's uninstall removes the staging tree, and not the install at its prefix.
real="$tmp/real"
install_into "$real" || exit 1
install_into "$real" "$tmp/stage" || exit 1
before=$(tree_of "$real")
grep '^[a-z]* /' "$tmp/stage$real/share/sdvigayki/install_manifest.txt" && fail "the staged list names absolute paths"
"$tmp/stage$real/bin/sdvigayki-uninstall" >/dev/null 2>"$tmp/err" || fail "uninstall from the staging tree: $(cat "$tmp/err")"
[ -e "$tmp/stage$real" ] && fail "the staging tree is left: $(tree_of "$tmp/stage$real")"
[ "$(tree_of "$real")" = "$before" ] || fail "uninstalling the staging tree changed $real"

[ $failures -eq 0 ] || exit 1
echo "installed tree, desktop entry, metainfo, launcher, game folder, custom set and uninstall: all fine"
