#!/usr/bin/env bash
# Draws the main window's start-up picture, the program icon and the desktop's icons into resources/.
# Needs ImageMagick (Debian package imagemagick) and the Liberation fonts. Run from anywhere;
# commit what it writes.
set -euo pipefail
cd "$(dirname "$0")/../resources"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

font=$(fc-match -f '%{file}' 'Liberation Sans:bold')

# Start-up picture, 650 x 650: a lens of light rings over a night-blue field.
convert -size 650x650 radial-gradient:'#27407a'-'#05070f' "$tmp/bg.png"
convert "$tmp/bg.png" \
    -fill none -strokewidth 10 -stroke '#f2c14e' -draw 'circle 325,290 325,150' \
    -strokewidth 6 -stroke '#e07a3f' -draw 'circle 325,290 325,185' \
    -strokewidth 4 -stroke '#7fb7d9' -draw 'circle 325,290 325,215' \
    -stroke none -fill '#f8f1dc' -draw 'circle 325,290 325,245' \
    -fill '#0b1326' -draw 'circle 325,290 325,262' \
    -fill '#ffffff' -draw 'circle 308,272 308,264' \
    -font "$font" -fill '#f8f1dc' -pointsize 64 -gravity north -annotate +0+470 'Lumbrix' \
    -pointsize 20 -fill '#a9bfdc' -annotate +0+556 'Choose a folder, then click a picture' \
    -quality 90 startup.jpg

# Icon: the same lens, 32 and 16 pixels, each in 256 and in 16 colours.
lens() { # size
    local s=$1 c=$(( $1 / 2 ))
    local glint=() # from 48 pixels on there is room for the start-up picture's glint
    [ "$s" -ge 48 ] && glint=(-fill '#ffffff' -draw "circle $(( c - s / 24 )),$(( c - s / 24 )) $(( c - s / 24 )),$(( c - s / 24 - s / 48 ))")
    convert -size "${s}x${s}" xc:none \
        -fill '#27407a' -draw "circle $c,$c $c,0" \
        -fill '#f2c14e' -draw "circle $c,$c $c,$(( s / 8 ))" \
        -fill '#f8f1dc' -draw "circle $c,$c $c,$(( s / 4 ))" \
        -fill '#0b1326' -draw "circle $c,$c $c,$(( s * 3 / 8 ))" \
        "${glint[@]}" \
        "$tmp/lens$s.png"
}
lens 32
lens 16
convert "$tmp/lens32.png" -colors 256 "$tmp/a.png"
convert "$tmp/lens16.png" -colors 256 "$tmp/b.png"
convert "$tmp/lens32.png" -colors 16 "$tmp/c.png"
convert "$tmp/lens16.png" -colors 16 "$tmp/d.png"
convert "$tmp/a.png" "$tmp/b.png" "$tmp/c.png" "$tmp/d.png" lumbrix.ico

# The desktop's icons (menu, task bar, software centre), installed into the hicolor theme. Without
# metadata, so that drawing them again gives the same files.
mkdir -p icons
for s in 16 32 48 64 128 256; do
    [ -f "$tmp/lens$s.png" ] || lens "$s"
    convert "$tmp/lens$s.png" -strip -depth 8 "PNG32:icons/lumbrix_$s.png"
done
ls -l startup.jpg lumbrix.ico icons/
