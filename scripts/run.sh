#!/usr/bin/env bash
# Installs what is needed, builds Orvanta, puts its launcher, project-file type and icons into the
# user's data folder ($XDG_DATA_HOME, ~/.local/share) and starts it.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTA_TESTS=OFF
cmake --build "$top/build" --target orvanta
"$top/scripts/install-desktop.sh" "$top/build/app/orvanta"
exec "$top/build/app/orvanta" "$@"
