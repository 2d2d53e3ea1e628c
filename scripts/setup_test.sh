#!/bin/sh
# The packages scripts/bootstrap.sh installs, as its --dry-run lists them:
# - a player's run (and everything those packages depend on) pulls in no cross or browser
#   toolchain, no Wine, no browser and no packaging checker;
# - apt knows every package of every mode (a misspelt name fails only on a clean machine);
# - the test command installs whatever any other mode does, and run covers the package's
#   build dependencies;
# - the README's Packaging line installs the build dependencies of debian/control.
#   setup_test.sh SOURCE_DIR
set -eu
source=$(cd "$1" && pwd)
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The packages of a mode: the words before the reason on each of --dry-run's lines.
packages() {
    "$source/scripts/bootstrap.sh" "$1" --dry-run | sed -n 's/^  \([a-z0-9][a-z0-9+. -]*\): .*/\1/p' | tr ' ' '\n' | sort -u
}

run=$(packages run)
[ -n "$run" ] || { echo "FAIL: bootstrap.sh run --dry-run lists no package"; exit 1; }
forbidden='^(wine|wine32|wine64|libwine.*|.*mingw.*|nsis.*|emscripten|chromium.*|firefox.*|.*webkit.*|nodejs.*|node-.*|npm|lintian)$'
listed=$(echo "$run" | grep -E "$forbidden" || true)
[ -z "$listed" ] || fail "run installs $(echo $listed)"
if command -v apt-cache >/dev/null; then
    # With every dependency, as apt would install them (recommends are not installed).
    pulled=$(apt-cache depends --recurse --important $run 2>/dev/null | grep -v '^ ' | sort -u | grep -E "$forbidden" || true)
    [ -z "$pulled" ] || fail "run's packages depend on $(echo $pulled)"
fi

all=
for mode in run build windows web serve test; do
    list=$(packages "$mode")
    [ -n "$list" ] || fail "bootstrap.sh $mode --dry-run lists no package"
    all="$all $list"
    [ "$mode" = test ] && continue
    packages_test=${packages_test:-$(packages test)}
    for p in $list; do
        echo "$packages_test" | grep -qx "$p" || fail "$mode installs $p and test does not"
    done
done
if command -v apt-cache >/dev/null; then
    all=$(echo $all | tr ' ' '\n' | sort -u)
    known=$(apt-cache show --no-all-versions $all 2>/dev/null | sed -n 's/^Package: //p' | sort -u)
    for p in $all; do
        echo "$known" | grep -qx "$p" || fail "apt knows no package $p"
    done
fi

# debian/control's build dependencies, without versions; debhelper-compat is debhelper.
depends=$(sed -n '/^Build-Depends:/,/^[A-Z][a-zA-Z-]*: /p' "$source/debian/control" | sed '$d' |
    sed 's/^Build-Depends://' | tr ',' '\n' | sed 's/(.*)//; s/^[[:space:]]*//; s/[[:space:]]*$//' |
    sed 's/^debhelper-compat$/debhelper/' | grep . | sort -u)
for p in $depends; do
    [ "$p" = debhelper ] && continue
    echo "$run" | grep -qx "$p" || fail "run does not install $p, a build dependency of the package"
done
line=$(grep -E '^    sudo apt install .*dpkg-dev' "$source/README.md" || true)
if [ -z "$line" ]; then
    fail "the README has no Packaging line that installs dpkg-dev"
else
    named=$(echo "$line" | sed 's/^ *sudo apt install//' | tr ' ' '\n' | grep . | sort -u)
    for p in $depends dpkg-dev build-essential; do
        echo "$named" | grep -qx "$p" || fail "the README's Packaging line lacks $p: $line"
    done
    for p in $named; do
        echo "$depends dpkg-dev build-essential" | tr ' ' '\n' | grep -qx "$p" ||
            fail "the README's Packaging line installs $p, which debian/control does not ask for"
    done
fi

[ $failures -eq 0 ] || exit 1
echo "run installs no cross or browser toolchain; every mode's packages known; the README's Packaging line is debian/control's"
