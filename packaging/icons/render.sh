#!/bin/sh
# Re-renders the icon PNGs and the Windows .ico from the SVG drawings.
# A development step: the results are committed, so builds need no renderer.
# Needs rsvg-convert (librsvg2-bin) and ImageMagick's convert.
set -eu
cd "$(dirname "$0")"

for tool in rsvg-convert convert; do
    command -v "$tool" >/dev/null 2>&1 || { echo "render.sh: $tool not found" >&2; exit 1; }
done

# 16 and 32 px have their own pixel-fitted drawings; the main drawing sits on
# a 48-unit grid, so 48 px is exact and 256 px is large enough not to care.
rsvg-convert -w 16 -h 16 sotra-monitor-16.svg -o sotra-monitor-16.png
rsvg-convert -w 32 -h 32 sotra-monitor-32.svg -o sotra-monitor-32.png
rsvg-convert -w 48 -h 48 sotra-monitor.svg -o sotra-monitor-48.png
rsvg-convert -w 256 -h 256 sotra-monitor.svg -o sotra-monitor-256.png

convert sotra-monitor-16.png sotra-monitor-32.png sotra-monitor-48.png \
        sotra-monitor-256.png sotra-monitor.ico
echo "render.sh: icons written to $(pwd)"
