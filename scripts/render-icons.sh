#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the program's icon, resources/icons/hicolor/scalable/apps/skellion.svg, into the PNG sizes
# that menus and docks use, and into the window's icon A_MAIN. Run after changing the artwork; the
# results are committed (rsvg-convert from librsvg2-bin).
set -eu
cd "$(dirname "$0")/.."
icons=resources/icons/hicolor
for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "$icons/${size}x${size}/apps"
    rsvg-convert -w "$size" -h "$size" "$icons/scalable/apps/skellion.svg" -o "$icons/${size}x${size}/apps/skellion.png"
done
cp "$icons/128x128/apps/skellion.png" resources/A_MAIN.png
