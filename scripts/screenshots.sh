#!/usr/bin/env bash
# Installs what is needed, builds Orvanta and renders its screenshots offscreen into DIR (default:
# build/screenshots), at scale 1 and 2, with an index.html.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="${1:-$top/build/screenshots}"
"$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$top/build" --target orvanta
QT_QPA_PLATFORM=offscreen "$top/build/app/orvanta" --screenshots "$dir"
echo "Screenshots: $dir/index.html"
