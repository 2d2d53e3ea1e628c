#!/usr/bin/env bash
# The set maker beside ImageMagick doing the same crop and scale, on photos of several
# sizes: peak RSS and time, each program pinned to one CPU, the best of a few runs.
#   bench/set_maker.sh BUILD_DIR [ROUNDS]
# Needs ImageMagick (convert) and GNU time. The photos take minutes to make, so they are
# kept in SDV_BENCH_PHOTOS (default BUILD_DIR/bench-photos) for the next run.
# ImageMagick is given room to hold a photo of 100 megapixels in memory (a policy of its
# own through MAGICK_CONFIGURE_PATH): with Debian's limits it gives up on one ("cache
# resources exhausted").
set -euo pipefail

[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR [ROUNDS]" >&2; exit 2; }
maker=$(cd "$1" && pwd)/setmaker/linux/sdvigayki-make-custom
rounds=${2:-3}
cpu=${SDV_BENCH_CPU:-2}
photos=${SDV_BENCH_PHOTOS:-$(cd "$1" && pwd)/bench-photos}
mkdir -p "$photos"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/sdv-setbench.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cat >"$tmp/policy.xml" <<'POLICY'
<policymap>
  <policy domain="resource" name="memory" value="8GiB"/>
  <policy domain="resource" name="map" value="16GiB"/>
  <policy domain="resource" name="area" value="4GP"/>
  <policy domain="resource" name="disk" value="16GiB"/>
  <policy domain="resource" name="width" value="64KP"/>
  <policy domain="resource" name="height" value="64KP"/>
</policymap>
POLICY
export MAGICK_CONFIGURE_PATH=$tmp

# seconds and KiB of the best round of a command
measure() {
    local best_time= best_rss=
    for _ in $(seq "$rounds"); do
        rm -rf "$tmp/out" && mkdir "$tmp/out"
        /usr/bin/time -f "%e %M" -o "$tmp/time" taskset -c "$cpu" "$@" >/dev/null 2>&1
        read -r t rss <"$tmp/time"
        if [ -z "$best_time" ] || awk -v a="$t" -v b="$best_time" 'BEGIN { exit !(a < b) }'; then
            best_time=$t
            best_rss=$rss
        fi
    done
    echo "$best_time $best_rss"
}

printf '%-22s %10s %10s %12s %10s\n' picture "RSS MiB" "time s" "IM time s" ratio
for spec in jpg:1155x866 jpg:4000x3000 jpg:8660x5774 jpg:11552x8656 jpg:11544x8656 jpg:11547x8660 \
            jpg:9000x6750 jpg:12000x7890 jpg:9001x9001 png:8000x8000 png:11547x8660; do
    format=${spec%%:*} size=${spec#*:}
    photo="$photos/$size.$format"
    width=${size%x*} height=${size#*x}
    # A photo-like picture, drawn small and enlarged (drawing it large takes minutes);
    # JPEG at quality 90, PNG at ImageMagick's default compression.
    jpeg="$photos/$size.jpg"
    [ -f "$jpeg" ] || convert -seed 1 -size "$((width / 10))x$((height / 10))" plasma:fractal \
        -filter Triangle -resize "${size}!" -quality 90 "$jpeg"
    [ -f "$photo" ] || convert "$jpeg" "$photo"
    side=$((width < height ? width : height))
    read -r ours rss < <(measure "$maker" "$photo" "$tmp/out")
    read -r theirs _ < <(measure convert "$photo" -gravity center -crop "${side}x${side}+0+0" -resize 200x200 "$tmp/out/im.bmp")
    ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')
    printf '%-22s %10.1f %10s %12s %10s\n' "$format $size" "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')" "$ours" "$theirs" "$ratio"
done
