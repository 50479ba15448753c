#!/usr/bin/env bash
# Runs the benchmarks on real photos: the picture and listing benchmark, and the slideshow
# and Next benchmark. Builds nothing: configure with -DLUMBRIX_BENCH=ON and build the
# lumbrix_bench and lumbrix_slideshow_bench targets first (cmake -S . -B build
# -DLUMBRIX_BENCH=ON && cmake --build build --target lumbrix_bench lumbrix_slideshow_bench).
#   bench/run.sh [BUILD-DIR] [pictures|slideshow]   default BUILD-DIR: build; default: both
# Fetches the photos with ../shared/data/photos.sh (or $LUMBRIX_PHOTOS_SCRIPT), then makes a
# 48-megapixel JPEG by tiling four 12-megapixel photos losslessly with jpegtran, a large BMP
# of it with djpeg, progressive copies of the JPEGs, and a folder of 30,000 empty files, all
# under $LUMBRIX_BENCH_DIR (default /tmp/lumbrix-bench). Nothing of this belongs in the
# repository.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
which=${2:-all}
bench=$build/lumbrix_bench
slideshow_bench=$build/lumbrix_slideshow_bench
for program in "$bench" "$slideshow_bench"; do
    [ -x "$program" ] || { echo "no $program: configure with -DLUMBRIX_BENCH=ON and build the lumbrix_bench and lumbrix_slideshow_bench targets first" >&2; exit 1; }
done
for tool in jpegtran djpeg rdjpgcom; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (Debian package libjpeg-turbo-progs)" >&2; exit 1; }
done
photos_script=${LUMBRIX_PHOTOS_SCRIPT:-$root/../shared/data/photos.sh}
work=${LUMBRIX_BENCH_DIR:-/tmp/lumbrix-bench}
mkdir -p "$work"

"$photos_script" "$work/photos" >/dev/null

# The camera photos of 4000 x 3000 pixels.
dims() { rdjpgcom -verbose "$1" | sed -n 's/^JPEG image is \([0-9]*\)w \* \([0-9]*\)h.*/\1 \2/p'; }
photos=()
for f in "$work"/photos/IMG_*.jpg; do
    [ "$(dims "$f")" = "4000 3000" ] && photos+=("$f")
done
[ ${#photos[@]} -ge 4 ] || { echo "fewer than four 4000 x 3000 photos in $work/photos" >&2; exit 1; }
# And the 1280 x 960 one, whose first eighth that covers the main area is just above it.
medium=()
for f in "$work"/photos/*.JPG; do
    [ "$(dims "$f")" = "1280 960" ] && medium+=("$f")
done

# Four of them side by side and one above the other. jpegtran places pictures only at whole
# blocks (16 pixels here), so each is first cut to 4000 x 2992.
big=$work/photo-48mp.jpg
if [ ! -s "$big" ]; then
    for i in 0 1 2 3; do
        jpegtran -copy none -crop 4000x2992+0+0 "${photos[$i]}" > "$work/tile$i.jpg"
    done
    jpegtran -copy none -crop 8000x5984+0+0 "$work/tile0.jpg" > "$work/canvas0.jpg"
    jpegtran -copy none -drop +4000+0 "$work/tile1.jpg" "$work/canvas0.jpg" > "$work/canvas1.jpg"
    jpegtran -copy none -drop +0+2992 "$work/tile2.jpg" "$work/canvas1.jpg" > "$work/canvas2.jpg"
    jpegtran -copy none -drop +4000+2992 "$work/tile3.jpg" "$work/canvas2.jpg" > "$big.part"
    mv "$big.part" "$big"
    rm -f "$work"/tile?.jpg "$work"/canvas?.jpg
fi
bmp=$work/large-48mp.bmp
[ -s "$bmp" ] || { djpeg -bmp -outfile "$bmp.part" "$big" && mv "$bmp.part" "$bmp"; }

# The same photos made progressive (losslessly, libjpeg's standard scans), for the JPEG
# work budget.
progressive=()
for f in "${photos[@]:0:4}" "$big"; do
    p=$work/progressive-$(basename "${f%.*}").jpg
    [ -s "$p" ] || { jpegtran -copy all -progressive "$f" > "$p.part" && mv "$p.part" "$p"; }
    progressive+=("$p")
done

status=0
if [ "$which" != slideshow ]; then
    # The metafile charts are made by the benchmark itself; their JPEG yardstick is cut from the
    # first photo. A platform plugin is needed for the fonts their text is drawn in.
    QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$bench" --runs 9 --list-folder "$work/list-30000" \
        --list-count 30000 --metafiles --gif "${photos[@]:0:4}" "$big" "$bmp" "${medium[@]}" "${progressive[@]}" ||
        status=$?

    # The listing should look at no file one by one: count the stat calls of one listing.
    if command -v strace >/dev/null; then
        echo
        echo "System calls of one listing of the 30,000-file folder (strace -c):"
        strace -f -c -e trace=stat,lstat,fstat,newfstatat,statx,getdents64 "$bench" --list-once "$work/list-30000" 2>&1 >/dev/null \
            | sed -n '/calls/,$p'
    fi
fi

if [ "$which" != pictures ]; then
    [ "$which" = all ] && echo
    "$slideshow_bench" --seconds 10 --large "$big" --progressive "$work/progressive-photo-48mp.jpg" \
        "${photos[@]:0:4}" || status=$?
fi
exit $status
