#!/usr/bin/env bash
# Paints the main application's pictures (datalogger types, tool bar, company logo, a sensor) into data/
# The pictures are committed; run this only to change them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -fPIC -o "$work/draw" "$root/scripts/pictures/DrawPictures.cpp" \
    $(pkg-config --cflags --libs Qt6Gui)
QT_QPA_PLATFORM=offscreen "$work/draw" "$root/data"
