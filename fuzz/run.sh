#!/usr/bin/env bash
# Builds the picture service's fuzz targets with clang (libFuzzer, ASan, UBSan) and runs one.
#   fuzz/run.sh [raster|bmp|ico|gif|metafile|metafile-large] [SECONDS] [more libFuzzer options...]
# Defaults: raster, 60 seconds. The build, the growing corpus and any findings (crash-*,
# timeout-*, oom-*) stay under build-fuzz/ ($LUMBRIX_FUZZ_BUILD), which git ignores.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:-raster}
seconds=${2:-60}
shift $(($# < 2 ? $# : 2))
case "$target" in
    raster | bmp | ico | gif | metafile | metafile-large) ;;
    *) echo "usage: $0 [raster|bmp|ico|gif|metafile|metafile-large] [SECONDS] [libFuzzer options...]" >&2; exit 2 ;;
esac
build=${LUMBRIX_FUZZ_BUILD:-$root/build-fuzz}

cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" --parallel 2 >/dev/null
"$build/lumbrix_fuzz_seeds" "$build/seeds" >/dev/null

corpus=$build/corpus/$target
findings=$build/findings/$target
mkdir -p "$corpus" "$findings"
inputs=("$corpus" "$build/seeds/$target")
dict=$root/fuzz/picture.dict
max_len=65536
[ "$target" = raster ] && inputs+=("$root/fuzz/regressions")
case "$target" in
    metafile*)
        # Sizes that ask for work grow with the input: up to a megabyte of records, whose
        # counts the large target fills in up to 24 MB.
        dict=$root/fuzz/metafile.dict
        max_len=$([ "$target" = metafile ] && echo 1048576 || echo 262144)
        [ -d "$root/fuzz/regressions/$target" ] && inputs+=("$root/fuzz/regressions/$target")
        ;;
esac
cd "$findings"
export LSAN_OPTIONS=suppressions=$root/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}
# Inputs that take over 10 s, or over 3 GiB with the sanitizers' own share, are findings.
exec "$build/fuzz_$target" -dict="$dict" -max_total_time="$seconds" \
    -timeout=10 -rss_limit_mb=3072 -max_len="$max_len" -print_final_stats=1 "$@" "${inputs[@]}"
