#!/bin/sh
# Draws the window bitmaps and the application icon into resources/bitmaps/.
# The PNG files are kept in the repository, so only a change of the pictures needs ImageMagick.
set -eu

out="$(dirname "$0")/bitmaps"
mkdir -p "$out"

chinese_font="$(fc-match -f '%{file}' 'WenQuanYi Micro Hei')"
latin_font="$(fc-match -f '%{file}' 'DejaVu Sans')"
grey='#d4d0c8'
blue='#1f5fd6'
dark_blue='#0b2f7a'

# draw FILE ARGS...: writes bitmaps/FILE from the ImageMagick drawing ARGS, without time stamps,
# so drawing again changes no file unless its picture changed.
draw() {
  file="$1"
  shift
  convert "$@" -define png:exclude-chunks=date,time "PNG32:$out/$file"
}

# The words beside the language radios: black on light grey, 46 x 15.
draw chinese.png -size 46x15 "xc:$grey" -font "$chinese_font" -pointsize 12 -fill black \
  -gravity center -annotate +0+0 '中文'
draw english.png -size 46x15 "xc:$grey" -font "$latin_font" -pointsize 11 -fill black \
  -gravity center -annotate +0+0 'English'

# The source and mode indicator: a filled blue circle, 8 x 8, on a transparent ground.
draw indicator.png -size 8x8 xc:none -fill "$blue" -stroke "$dark_blue" -strokewidth 1 \
  -draw 'circle 3.5,3.5 3.5,0.5'

# The hand of the connecting box, pointing right: cuff, palm, index finger, folded fingers,
# thumb. 50 x 35.
draw pointing_hand.png -size 50x35 xc:none -fill "$blue" -stroke "$dark_blue" -strokewidth 1 \
  -draw 'roundrectangle 1,10 8,31 1,1' \
  -draw 'roundrectangle 8,9 27,32 4,4' \
  -draw 'roundrectangle 22,10 48,16 3,3' \
  -draw 'roundrectangle 23,16 35,21 2,2' \
  -draw 'roundrectangle 23,21 34,26 2,2' \
  -draw 'roundrectangle 22,26 32,31 2,2' \
  -draw 'polygon 12,9 17,3 22,3 24,6 21,10' \
  -fill "$dark_blue" -stroke none -draw 'rectangle 4,10 5,31'

# The application icon: a wall of lit LED screens on a stand, 32 x 32.
screens=""
for row in 0 1 2; do
  for column in 0 1 2; do
    x=$((5 + column * 8))
    y=$((4 + row * 7))
    screens="$screens rectangle $x,$y $((x + 6)),$((y + 5))"
  done
done
draw app_icon.png -size 32x32 xc:none \
  -fill '#1b1f2a' -stroke '#0a0c12' -draw 'roundrectangle 2,1 29,25 3,3' \
  -stroke none -fill '#35c6f2' -draw "$screens" \
  -fill '#ffffff' -draw 'rectangle 14,11 17,15' \
  -fill '#5a5f6b' -draw 'rectangle 14,26 17,28' -draw 'roundrectangle 8,28 23,30 1,1'
