#!/usr/bin/env bash
# Draws the three 16 x 16 status lamps of the window (ui/lamps/*.png) with ImageMagick:
# a round lamp in its colour with a lighter spot, on a transparent ground.
set -euo pipefail
cd "$(dirname "$0")/../ui/lamps"

draw() { # name, light colour, dark colour
    convert -size 16x16 xc:none \
        \( -size 14x14 radial-gradient:"$2"-"$3" -page +1+1 \) -layers flatten \
        \( -size 16x16 xc:black -fill white -draw "circle 7.5,7.5 7.5,0.6" \) \
        -alpha off -compose copy_opacity -composite \
        -fill none -stroke "$4" -strokewidth 1 -draw "circle 7.5,7.5 7.5,0.5" \
        -define png:exclude-chunks=date,time -strip "$1.png"
}

draw green '#b8ffb0' '#0a9a0a' '#066006'
draw yellow '#fffbb0' '#d8b400' '#8a7000'
draw red '#ffb8b0' '#c80a0a' '#7a0606'
