#!/bin/sh
# Builds and runs the editor text model's benchmark (bench/editor_bench.cpp). It installs the peers it compares
# with (the highlight and source-highlight commands) and the documentation packages whose pages it highlights.
# Usage: scripts/bench_editor.sh [build-dir] [buffer|lines|highlight]
set -e
cd "$(dirname "$0")/.."
BUILD="${1:-build-bench}"
missing=""
for p in highlight source-highlight python3.11-doc libstdc++-12-doc nodejs-doc; do
    dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
if [ -n "$missing" ]; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO=sudo
    $SUDO apt-get install -y $missing
fi
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTA_BENCH=ON -DORVANTA_TESTS=OFF
cmake --build "$BUILD" --target editor_bench
"$BUILD/bench/editor_bench" $2
