#!/usr/bin/env bash
# Takes the README's screenshots again, under Xvfb, from the built program:
#   tools/screenshots.sh [BUILD_DIR]      (default build/; build it first)
# writes docs/main_window.png (a picture from samples/), docs/slideshow.png (a running show),
# docs/metafile.png (the first WMF or EMF drawing of samples/) and docs/about.png. The program is
# driven by real clicks and key presses (xdotool) on a copy of samples/, and each window is grabbed
# without frame (import). A shot that cannot be taken is named and the script ends with status 1.
# Needs xvfb, xdotool and imagemagick.
set -euo pipefail
cd "$(dirname "$0")/.."
here=$(pwd)

if [ "${1:-}" != --on-xvfb ]; then
    # A screen of its own, so the shots do not depend on the desktop they are taken from.
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" --on-xvfb "$@"
fi
shift
program=$here/${1:-build}/lumbrix
[ -x "$program" ] || { echo "no program at $program: build it first" >&2; exit 1; }

# A tidy folder path, as the folder list shows it.
pictures=/tmp/lumbrix-screenshots/Pictures
rm -rf /tmp/lumbrix-screenshots
mkdir -p "$pictures"
cp samples/* "$pictures/"
pid=
finish() {
    [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
    rm -rf /tmp/lumbrix-screenshots
}
trap finish EXIT
missing=()

# The main window's layout table, one row per control: {"name", "container", {left, top, width, height}.
layout=$(tr '\n' ' ' <main_window/main_layout.cpp |
    grep -oE '\{"[A-Za-z0-9]+", *("[A-Za-z0-9]+"|nullptr), *\{[-0-9]+, *[-0-9]+, *[-0-9]+, *[-0-9]+\}' |
    sed -E 's/[{}",]/ /g')

# click NAME: a left click in the middle of the main window's control NAME.
click() {
    local name=$1 x=0 y=0 parent left top width height
    read -r _ parent left top width height < <(awk -v n="$1" '$1 == n' <<<"$layout")
    x=$((left + width / 2))
    y=$((top + height / 2))
    while [ "$parent" != nullptr ]; do
        name=$parent
        read -r _ parent left top _ _ < <(awk -v n="$name" '$1 == n' <<<"$layout")
        x=$((x + left))
        y=$((y + top))
    done
    xdotool mousemove --window "$main" $((x / 15)) $((y / 15)) click 1
}

# window TITLE: the id of the visible window titled exactly TITLE, waiting up to 10 s; empty if none.
window() {
    timeout 10 xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true
}

# shoot WINDOW FILE: grabs the window, once what it shows has settled.
shoot() {
    sleep 1
    import -window "$1" "$2"
    echo "$2: $(identify -format '%w x %h' "$2")"
}

# pick NAME: shows the file NAME of the file list, found by typing its name into the list.
pick() {
    click filSelect
    xdotool type --delay 50 "$1"
}

cd "$pictures"
"$program" >/tmp/lumbrix-screenshots/output 2>&1 &
pid=$!
main=$(window Lumbrix)
[ -n "$main" ] || { cat /tmp/lumbrix-screenshots/output >&2; echo "the main window did not appear" >&2; exit 1; }
xdotool windowfocus --sync "$main"

pick 'Evening hills.jpg'
shoot "$main" "$here/docs/main_window.png"

xdotool key alt+a
about=$(window 'About Lumbrix')
if [ -n "$about" ]; then
    shoot "$about" "$here/docs/about.png"
    xdotool key Return
else
    missing+=("About")
fi

xdotool windowfocus --sync "$main"
xdotool key alt+s
show=$(window 'Lumbrix - SlideShow')
if [ -n "$show" ]; then
    sleep 2 # a slide or two, and the countdown under way
    shoot "$show" "$here/docs/slideshow.png"
    xdotool key Escape
else
    missing+=("the slideshow (no slideshow window opened)")
fi

metafile=$(find "$here/samples" -maxdepth 1 -type f \( -iname '*.wmf' -o -iname '*.emf' \) -printf '%f\n' | sort | head -n 1)
if [ -n "$metafile" ]; then
    xdotool windowfocus --sync "$main"
    click chkFormatWmfEmf
    click cmdFormatSet
    click chkViewScale1 # SET leaves AutoResize off; the drawing is to be seen whole
    pick "$metafile"
    shoot "$main" "$here/docs/metafile.png"
else
    missing+=("a metafile (samples/ holds no WMF or EMF drawing)")
fi

xdotool windowfocus --sync "$main"
xdotool key alt+x
wait "$pid" || true
pid=
if [ ${#missing[@]} -gt 0 ]; then
    printf 'not taken: %s\n' "${missing[@]}" >&2
    exit 1
fi
