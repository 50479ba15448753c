#!/usr/bin/env bash
# Draws the small pictures of the Help, About and dedication windows into resources/info/.
# Needs ImageMagick's convert (Debian package imagemagick). The results are committed, so the
# build itself never runs this script; run it again only after changing a drawing below.
#
# Each picture is drawn at several times its size and then reduced, which smooths the edges;
# a GIF keeps one fully transparent colour, so the outline is cut where it is less than half covered.
set -euo pipefail
cd "$(dirname "$0")/.."
out=resources/info
mkdir -p "$out"

# 33 x 33: a snapshot (sky, sun, hill) in a white mount, seen through a magnifying lens.
# Drawn at 8x (264 x 264).
convert -size 264x264 xc:none \
    -fill '#1f2f5f' -draw 'roundrectangle 8,24 200,200 18,18' \
    -fill '#fdfdf8' -draw 'roundrectangle 18,34 190,190 10,10' \
    -fill '#8ec5ee' -draw 'rectangle 32,48 176,176' \
    -fill '#f7d046' -draw 'circle 70,84 70,104' \
    -fill '#4f9a48' -draw 'path "M 32,176 L 32,140 C 70,104 110,118 130,134 C 150,120 166,118 176,124 L 176,176 Z"' \
    -stroke '#1f2f5f' -strokewidth 22 -draw 'line 214,214 252,252' \
    -stroke '#1f2f5f' -strokewidth 16 -fill '#cfe9ffb0' -draw 'circle 176,176 176,236' \
    -stroke '#ffffff' -strokewidth 7 -fill none -draw 'arc 136,136 216,216 200,250' \
    -resize 33x33 -channel A -threshold 50% +channel \
    -background none "$out/info_picture.gif"

# 16 x 16 window icon: the lens alone. Drawn at 8x (128 x 128).
convert -size 128x128 xc:none \
    -stroke '#1f2f5f' -strokewidth 18 -draw 'line 82,82 120,120' \
    -stroke '#1f2f5f' -strokewidth 12 -fill '#9fd2f5' -draw 'circle 52,52 52,96' \
    -stroke '#ffffff' -strokewidth 7 -fill none -draw 'arc 24,24 80,80 195,255' \
    -resize 16x16 "PNG32:$out/info_icon.png"

# 127 x 117: a small bouquet rising out of a heart, for the dedication window.
# Drawn at 4x (508 x 468).
args=(-size 508x468 xc:none
    -fill '#c2185b' -draw 'path "M 254,452 C 70,330 6,200 96,120 C 170,56 236,104 254,150 C 272,104 338,56 412,120 C 502,200 438,330 254,452 Z"'
    -fill '#f48fb1' -draw 'path "M 254,428 C 90,318 36,206 112,138 C 176,84 232,128 254,178 C 276,128 332,84 396,138 C 472,206 418,318 254,428 Z"'
    -stroke '#2e7d32' -strokewidth 10 -fill none
    -draw 'line 150,150 248,372' -draw 'line 358,150 260,372' -draw 'line 254,110 254,372'
    -draw 'line 196,230 250,372' -draw 'line 312,230 258,372'
    -stroke none -fill '#66bb6a' -draw 'ellipse 214,300 30,13 0,360' -draw 'ellipse 294,300 30,13 0,360')
flower() { # centre x, centre y, petal colour: five round petals about a golden heart
    local x=$1 y=$2 r=24
    local dx=(0 28 18 -18 -28) dy=(-30 -9 24 24 -9)
    args+=(-fill "$3")
    for i in 0 1 2 3 4; do
        args+=(-draw "circle $((x + dx[i])),$((y + dy[i])) $((x + dx[i])),$((y + dy[i] - r))")
    done
    args+=(-fill '#f2b632' -draw "circle $x,$y $x,$((y - 18))")
}
flower 150 120 '#f4f0ff'
flower 358 120 '#f4f0ff'
flower 254 84 '#ffffff'
flower 196 200 '#c9b8f0'
flower 312 200 '#c9b8f0'
# a ribbon where the stems meet
args+=(-fill '#7b1fa2' -draw 'path "M 254,372 L 212,346 L 216,398 Z"' -draw 'path "M 254,372 L 296,346 L 292,398 Z"'
    -draw 'circle 254,372 254,386')
convert "${args[@]}" -resize '127x117!' -channel A -threshold 50% +channel -background none "$out/dedication.gif"

echo "wrote $out/info_picture.gif, $out/info_icon.png, $out/dedication.gif"
