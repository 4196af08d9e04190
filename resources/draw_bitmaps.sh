#!/bin/sh
# SPDX-License-Identifier: MIT
# Draws the window bitmaps and the application icon into resources/bitmaps/, and the icon's
# sizes for the desktop into resources/icons/. The PNG files are kept in the repository, so only
# a change of the pictures needs ImageMagick and rsvg-convert (librsvg2-bin).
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

# The application icon, drawn in app_icon.svg: the window's 32 x 32, and the sizes a desktop's
# icon theme looks for.
icon="$(dirname "$0")/app_icon.svg"
rsvg-convert -w 32 -h 32 "$icon" | draw app_icon.png -
mkdir -p "$out/../icons"
for size in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" "$icon" | draw "../icons/$size.png" -
done
# The Windows program's icon: the sizes Explorer and the notification area pick from, in one file.
convert "$out/../icons/16.png" "$out/../icons/24.png" "$out/../icons/32.png" \
  "$out/../icons/48.png" "$out/../icons/tarvik-control.ico"
