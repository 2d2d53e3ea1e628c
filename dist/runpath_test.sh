#!/bin/sh
# No program of ours carries an RPATH or RUNPATH: they link no library of their own, and
# an empty entry would load libraries from the current directory, which for the game is
# a folder the player writes into.   runpath_test.sh FOLDER...
set -eu
list=$(mktemp)
trap 'rm -f "$list"' EXIT
for folder in "$@"; do
    find "$folder" -type f -perm -u+x -not -path '*/CMakeFiles/*' >>"$list"
done
checked=0
found=0
while IFS= read -r file; do
    [ "$(od -An -c -N4 "$file" | tr -d ' ')" = "177ELF" ] || continue
    checked=$((checked + 1))
    if readelf -d "$file" | grep -E '\((RPATH|RUNPATH)\)'; then
        echo "FAIL: $file has the entry above" >&2
        found=$((found + 1))
    fi
done <"$list"
[ "$checked" -gt 0 ] || { echo "FAIL: no program found in $*" >&2; exit 1; }
[ "$found" -eq 0 ] || exit 1
echo "$checked programs, none with an RPATH or RUNPATH"
