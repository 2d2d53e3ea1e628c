#!/bin/sh
# Installs the build into a temporary prefix and checks the tree a desktop expects, the
# launcher (against a stub game, so no window opens), the custom-set command and the
# uninstall.   install_test.sh BUILD_DIR SOURCE_DIR
set -eu
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
id=org.sdvigayki.Sdvigayki

tmp=$(mktemp -d)
manifest="$build/install_manifest.txt"
[ -f "$manifest" ] && cp "$manifest" "$tmp/saved_manifest"
cleanup() {
    if [ -f "$tmp/saved_manifest" ]; then cp "$tmp/saved_manifest" "$manifest"; else rm -f "$manifest"; fi
    rm -rf "$tmp"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Installing keeps a manifest in the build folder; the developer's own is put back at the end.
prefix="$tmp/prefix with space"
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" || { cat "$tmp/install.log"; exit 1; }
cp "$manifest" "$tmp/manifest"

for f in bin/sdvigayki bin/sdvigayki-make-custom libexec/sdvigayki/sdvigayki; do
    [ -x "$prefix/$f" ] || fail "$f is not an installed program"
done
data="$prefix/share/sdvigayki"
for f in classall.bmp carall.bmp reefall.bmp click.wav success.wav; do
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

# The launcher starts the game in its data folder, from anywhere, through a symbolic link,
# and after the whole tree has moved. The stub stands in for the game and tells its folder.
cp "$prefix/libexec/sdvigayki/sdvigayki" "$tmp/real_game"
printf '#!/bin/sh\npwd -P\n' >"$prefix/libexec/sdvigayki/sdvigayki"
ln -s "$prefix/bin/sdvigayki" "$tmp/linked_launcher"
want=$(cd "$data" && pwd -P)
[ "$(cd / && "$prefix/bin/sdvigayki")" = "$want" ] || fail "the launcher does not start the game in $want"
[ "$(cd / && "$tmp/linked_launcher")" = "$want" ] || fail "the launcher through a link does not start the game in $want"
mv "$prefix" "$tmp/moved"
want=$(cd "$tmp/moved/share/sdvigayki" && pwd -P)
[ "$(cd "$tmp" && "$tmp/moved/bin/sdvigayki")" = "$want" ] || fail "the moved launcher does not start the game in $want"
mv "$tmp/moved" "$prefix"
cp "$tmp/real_game" "$prefix/libexec/sdvigayki/sdvigayki"

# The installed command makes a set into the installed data folder.
"$prefix/bin/sdvigayki-make-custom" --help >/dev/null || fail "sdvigayki-make-custom --help"
"$prefix/bin/sdvigayki-make-custom" "$data/carall.bmp" "$data" >/dev/null || fail "sdvigayki-make-custom into the data folder"
[ -s "$data/custom15.bmp" ] && [ -s "$data/customall.bmp" ] || fail "no custom set in the data folder"

# Uninstalling removes every installed file and keeps the player's set.
cmake -DMANIFEST="$tmp/manifest" -P "$source/dist/uninstall.cmake" >/dev/null || fail "uninstall"
left=$(cd "$prefix" && find . -type f | sort)
want=$(cd "$data" 2>/dev/null && for f in custom*.bmp; do echo "./share/sdvigayki/$f"; done | sort)
[ "$left" = "$want" ] || fail "after uninstalling, left: $left"
[ -e "$prefix/libexec/sdvigayki" ] && fail "libexec/sdvigayki is left"

[ $failures -eq 0 ] || exit 1
echo "installed tree, desktop entry, metainfo, launcher, custom set and uninstall: all fine"
