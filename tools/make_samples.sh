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
# A drawing (EMF, 200 x 150 mm, 800 x 600 logical units): ImageMagick writes no metafiles, so its
# records are put together here, one line each.
python3 - <<'PY'
import struct

def rec(kind, *words, tail=b''):
    body = struct.pack('<%di' % len(words), *words) + tail
    return struct.pack('<II', kind, 8 + len(body)) + body

def rgb(r, g, b):
    return r | g << 8 | b << 16

def text(x, y, s):
    utf16 = s.encode('utf-16-le')
    utf16 += b'\0' * (-len(utf16) % 4)
    # bounds, graphics mode, scales, then reference point, length, string offset, options, box, no advances
    return rec(84, 0, 0, -1, -1, 1, 0, 0, x, y, len(s), 76, 0, 0, 0, 0, 0, 0, tail=utf16)

def polygon(points):
    flat = [c for p in points for c in p]
    return rec(86, 0, 0, 800, 600, len(points), tail=struct.pack('<%dh' % len(flat), *flat))

face = 'Liberation Sans'.encode('utf-16-le').ljust(64, b'\0')
body = b''.join([
    rec(39, 1, 0, rgb(0xfd, 0xf6, 0xe3), 0), rec(37, 1),     # paper-coloured sky
    rec(38, 2, 5, 0, 0, rgb(0xfd, 0xf6, 0xe3)), rec(37, 2),  # no outline
    rec(43, 0, 0, 800, 600),
    rec(39, 3, 0, rgb(0xff, 0xb3, 0x00), 0), rec(37, 3),     # sun
    rec(42, 560, 70, 700, 210),
    rec(39, 4, 0, rgb(0x2e, 0x7d, 0x32), 0), rec(37, 4),     # hills
    polygon([(0, 600), (0, 420), (180, 300), (360, 430), (520, 330), (800, 470), (800, 600)]),
    rec(38, 5, 0, 6, 0, rgb(0x1a, 0x23, 0x7e)), rec(37, 5),  # a blue frame round a red box
    rec(39, 6, 0, rgb(0xe5, 0x39, 0x35), 0), rec(37, 6),
    rec(43, 80, 120, 300, 260),
    rec(82, 7, -64, 0, 0, 0, 700, 0, 0, tail=face), rec(37, 7),
    rec(18, 1), rec(24, rgb(0x1a, 0x23, 0x7e)),
    text(80, 40, 'Lumbrix drawing'),
])
eof = rec(14, 0, 16, 20)
count = 0
at = 0
while at < len(body):
    count += 1
    at += struct.unpack_from('<I', body, at + 4)[0]
count += 2  # header and end
size = 108 + len(body) + len(eof)
header = rec(1, 0, 0, 799, 599, 0, 0, 20000, 15000, 0x464d4520, 0x10000, size, count, 8,
             0, 0, 0, 800, 600, 200, 150, 0, 0, 0, 200000, 150000)
open('Drawing.emf', 'wb').write(header + body + eof)
PY
ls -l
