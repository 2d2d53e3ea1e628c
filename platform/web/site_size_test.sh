#!/usr/bin/env bash
# The site stays small: at most 1 MB in all, at most 500 KB compressed (gzip -9, each
# file as a server sends it, those in its folders too). Run as: site_size_test.sh SITE_DIR
set -eu
site=$1
raw=0
packed=0
while IFS= read -r -d '' file; do
    raw=$((raw + $(stat -c %s "$file")))
    packed=$((packed + $(gzip -9c "$file" | wc -c)))
done < <(find "$site" -type f -print0)
echo "site: $raw bytes, $packed compressed"
[ "$raw" -gt 0 ] || { echo "no site in $site"; exit 1; }
[ "$raw" -le 1000000 ] || { echo "more than 1 MB"; exit 1; }
[ "$packed" -le 500000 ] || { echo "more than 500 KB compressed"; exit 1; }
