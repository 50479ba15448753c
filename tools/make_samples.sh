#!/usr/bin/env bash
# Draws the sample pictures in samples/ (our own work) with ImageMagick. Run from anywhere;
# commit what it writes. A fixed seed keeps the noise the same from run to run.
set -euo pipefail
cd "$(dirname "$0")/../samples"
font=$(fc-match -f '%{file}' 'Liberation Sans:bold')

# Larger than the picture area: a warm evening sky over hills (JPEG, 1600 x 1200).
convert -size 1600x1200 gradient:'#1d2b64'-'#f8b26a' \
    -fill '#3b2f4a' -draw 'ellipse 400,1250 700,420 0,360' \
    -fill '#2a2238' -draw 'ellipse 1250,1300 800,480 0,360' \
    -fill '#fff4d6' -draw 'circle 1180,520 1180,450' \
    -quality 88 "Evening hills.jpg"

# Noise landscape, upper-case extension (JPEG, 1024 x 768).
convert -seed 7 -size 1024x768 plasma:'#2e7d32'-'#a5d6a7' -blur 0x2 -quality 85 Meadow.JPG

# Tiles in natural order: tile2 before tile10 (BMP, 480 x 360 and 200 x 300).
convert -size 480x360 xc:'#0d47a1' -fill '#ffca28' -draw 'rectangle 40,40 220,320' \
    -fill '#e53935' -draw 'circle 340,180 340,90' -type TrueColor BMP3:tile2.bmp
convert -size 200x300 gradient:'#6a1b9a'-'#f06292' \
    -font "$font" -pointsize 72 -fill white -gravity center -annotate +0+0 '10' -type TrueColor BMP3:tile10.bmp

# Much smaller than the area: a 48 x 48 badge (GIF, palette with transparency).
convert -size 48x48 xc:none -fill '#ff7043' -draw 'circle 24,24 24,3' \
    -fill white -draw 'polygon 17,14 35,24 17,34' Play.gif

# A wide banner (GIF, 900 x 300), reduced by width.
convert -size 900x300 gradient:'#004d40'-'#80cbc4' \
    -font "$font" -pointsize 96 -fill '#e0f2f1' -gravity center -annotate +0+0 'Lumbrix' Banner.gif
ls -l
