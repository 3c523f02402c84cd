#!/bin/sh
# Draws Reelrun's pictures from nothing with ImageMagick (Debian packages imagemagick and
# fonts-urw-base35): the splash picture, the ten frames of the About box's logo, the program's icon
# (for Windows, and for the Linux desktop's icon theme) and the link's hand cursor, into data/.
set -eu
data=$(cd "$(dirname "$0")/.." && pwd)/data
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
font=URW-Bookman-Demi
[ -n "$(convert -list font | grep -i "font: $font\$")" ] || font=Helvetica-Bold

# Splash: dark stone (seeded noise, blurred and embossed), the name in bronze with a shadow, a small
# loading note at the lower right. 256 colours, run-length encoded.
convert -size 515x127 -seed 7 plasma:grey30-grey10 -colorspace Gray \
    -blur 0x1.2 -emboss 1 -level 20%,80% -fill '#2a2622' -colorize 55% "$tmp/stone.png"
convert "$tmp/stone.png" \
    \( -size 515x127 xc:none -font "$font" -pointsize 78 -fill black -annotate +40+90 'Reelrun' \
       -blur 0x4 \) -composite \
    \( -size 515x127 xc:none -font "$font" -pointsize 78 -fill '#d8a04a' -stroke '#4a2c0c' \
       -strokewidth 2 -annotate +34+84 'Reelrun' \) -composite \
    -stroke none -font Helvetica -pointsize 12 -fill '#d8d0c0' -annotate +404+118 'Loading demo...' \
    -colors 256 -type Palette -compress RLE "BMP3:$data/splash.bmp"

# Logo frames: a film reel that turns a tenth of its five-spoke period per frame, so the ten
# frames cycle without a jump.
for n in 0 1 2 3 4 5 6 7 8 9; do
    angle=$(echo "$n * 7.2" | bc -l)
    convert -size 32x32 xc:'#c0c0c0' \
        -fill '#303030' -draw 'circle 16,16 16,1' \
        -fill '#a8a8a8' -draw 'circle 16,16 16,3' \
        \( -size 32x32 xc:none -fill '#303030' \
           -draw 'circle 16,7 16,3.5' -draw 'circle 24.6,13.2 24.6,9.7' \
           -draw 'circle 21.3,23.3 21.3,19.8' -draw 'circle 10.7,23.3 10.7,19.8' \
           -draw 'circle 7.4,13.2 7.4,9.7' -distort SRT "$angle" \) -composite \
        -fill '#d8a04a' -draw 'circle 16,16 16,13' \
        -colors 256 -type Palette "BMP3:$data/rr$n.dat"
done

# The program's icon: the reel's first frame at the sizes Windows shows.
convert "$data/rr0.dat" -fuzz 2% -transparent '#c0c0c0' -define icon:auto-resize=48,32,16 \
    "$data/reelrun.ico"

# The icon of the Linux desktop's hicolor theme: the same reel drawn at 256 pixels on a clear
# background, made smaller for each size the theme has.
mkdir -p "$data/linux/icons"
convert -size 256x256 xc:none \
    -fill '#303030' -draw 'circle 128,128 128,8' \
    -fill '#a8a8a8' -draw 'circle 128,128 128,24' \
    -fill '#303030' \
    -draw 'circle 128,56 128,28' -draw 'circle 196.8,105.6 196.8,77.6' \
    -draw 'circle 170.4,186.4 170.4,158.4' -draw 'circle 85.6,186.4 85.6,158.4' \
    -draw 'circle 59.2,105.6 59.2,77.6' \
    -fill '#d8a04a' -draw 'circle 128,128 128,104' "$tmp/reel-256.png"
for size in 16 22 24 32 48 64 128 256; do
    convert "$tmp/reel-256.png" -resize "${size}x${size}" -depth 8 -strip "$data/linux/icons/reelrun-$size.png"
done

# Hand pointer: a white hand with a black outline, finger tip at (9, 1).
convert -size 32x32 xc:none -fill white -stroke black -strokewidth 1 \
    -draw 'path "M 8,2 Q 9,0 11,2 L 11,12 L 13,11 Q 15,10 16,12 L 17,11 Q 19,10 20,12 L 21,12 Q 23,11 24,13 L 24,22 Q 23,27 20,29 L 12,29 Q 9,26 6,21 L 3,16 Q 3,14 5,14 Q 7,15 8,17 Z"' \
    "$tmp/hand.png"
convert "$tmp/hand.png" "$tmp/hand.ico"
# An icon file becomes a cursor file by its type field (2) and the hotspot in the directory entry.
python3 - "$tmp/hand.ico" "$data/web-link.cur" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], 'rb').read())
struct.pack_into('<H', data, 2, 2)
struct.pack_into('<HH', data, 6 + 4, 9, 1)
open(sys.argv[2], 'wb').write(bytes(data))
PY
