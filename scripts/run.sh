#!/usr/bin/env bash
# Installs what is needed, builds Orvanta and starts it.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTA_TESTS=OFF
cmake --build "$top/build" --target orvanta
exec "$top/build/app/orvanta" "$@"
