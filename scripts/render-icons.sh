#!/usr/bin/env bash
# Renders the logo's vector source into the interface's 128 x 128 logo and the application icons.
# Needs rsvg-convert (librsvg2-bin), ImageMagick and png2icns (icnsutils); the results are committed.
set -euo pipefail
cd "$(dirname "$0")/.."
src=ui/assets/logo.svg
out=host/icons
rsvg-convert -w 128 -h 128 "$src" -o ui/public/logo.png
for size in 16 32 48 64 128 256 512; do rsvg-convert -w $size -h $size "$src" -o "/tmp/reelquill-icon-$size.png"; done
cp /tmp/reelquill-icon-32.png "$out/32x32.png"
cp /tmp/reelquill-icon-128.png "$out/128x128.png"
cp /tmp/reelquill-icon-256.png "$out/128x128@2x.png"
convert /tmp/reelquill-icon-{16,32,48,64,128,256}.png "$out/icon.ico"
png2icns "$out/icon.icns" /tmp/reelquill-icon-{16,32,128,256,512}.png >/dev/null
rm -f /tmp/reelquill-icon-*.png
