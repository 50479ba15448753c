#!/usr/bin/env bash
# Checks that includes point one way, down the layers:
#   app > main_window > slideshow, info_windows > display > widgets > core > platform
# A file may include from its own folder and from folders below it, never from one above or
# beside it; platform/ includes nothing of Qt Widgets. tests/ and bench/ may include anything.
#   tools/check_includes.sh [SOURCE-DIR [QT-HEADERS-DIR]]   prints each wrong include; exits 1 if any
# The build already keeps Qt Widgets out of platform/; this is the second guard, file by file.
set -euo pipefail
qt_headers=${2:-}
cd "${1:-$(dirname "$0")/..}"

declare -A rank=([platform]=0 [core]=1 [widgets]=2 [display]=3 [info_windows]=4 [slideshow]=4
    [main_window]=5 [app]=6)

layers=(app main_window slideshow info_windows display widgets core platform)
bad=0
checked=0
while IFS= read -r file; do
    from=${file%%/*}
    from_rank=${rank[$from]}
    checked=$((checked + 1))
    while IFS=: read -r line target; do
        to=${target%%/*}
        to_rank=${rank[$to]:--1}
        [ "$to_rank" -lt 0 ] && continue # not one of ours (a generated file, a test helper)
        if [ "$to" != "$from" ] && [ "$to_rank" -ge "$from_rank" ]; then
            echo "$file:$line: includes $target, which is not below $from/"
            bad=1
        fi
    done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
        sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1:\2/' || true)
done < <(find "${layers[@]}" -name '*.h' -o -name '*.cpp' | sort)

# No widgets in platform/: none of its files may include a Qt Widgets header.
# Every header Qt Widgets has, by the names its folder holds.
if [ -z "$qt_headers" ]; then
    for dir in /usr/include/*/qt6 /usr/include/qt6; do
        [ -d "$dir/QtWidgets" ] && qt_headers=$dir && break
    done
fi
if [ ! -d "$qt_headers/QtWidgets" ]; then
    echo "Qt Widgets' headers were not found (give their folder as the second argument)." >&2
    exit 2
fi
widget_headers=$(find "$qt_headers/QtWidgets" -maxdepth 1 -type f -name 'Q*' -printf '%f\n' | grep -v '\.' |
    sort | paste -sd '|')
widget_headers="QtWidgets(/[A-Za-z_.]+)?|$widget_headers"
while IFS=: read -r file line text; do
    echo "$file:$line: platform/ holds no widgets: $text"
    bad=1
done < <(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*<(${widget_headers})>" platform || true)

if [ "$bad" -ne 0 ]; then
    echo "Includes that point up or sideways were found (layers: ${layers[*]})." >&2
    exit 1
fi
echo "Includes point down: $checked files checked."
