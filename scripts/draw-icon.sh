#!/usr/bin/env bash
# Renders the tool's icon (packaging/ht2207k.svg) and the trend's (packaging/ht2207k-trend.svg)
# with ImageMagick into the PNG sizes the menu and the window use: packaging/icons/SIZE/NAME.png.
set -euo pipefail
cd "$(dirname "$0")/../packaging"

for name in ht2207k ht2207k-trend; do
    for size in 48 128 256; do
        mkdir -p "icons/$size"
        # The SVG is drawn at 128 px, which the renderer takes as 72 dpi.
        convert -background none -density "$((72 * size / 128))" "SVG:$name.svg" \
            -resize "${size}x${size}" -depth 8 -define png:exclude-chunks=date,time -strip "icons/$size/$name.png"
    done
done
