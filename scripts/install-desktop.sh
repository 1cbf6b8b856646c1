#!/usr/bin/env bash
# Installs Orvanta's desktop entry (pointing at the given executable), its project-file type
# (application/x-orvanta-project, "*.orvp", which the entry opens) and the icons of both into
# $XDG_DATA_HOME (default ~/.local/share), then brings the desktop's MIME and launcher caches up to
# date. Running it again changes nothing.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
executable="$(realpath "${1:?usage: install-desktop.sh <orvanta executable>}")"
data="${XDG_DATA_HOME:-$HOME/.local/share}"
source="$top/resources/desktop"

changed=0
# Copies $1 to $2 only when the content differs, so a second run leaves every file and cache alone.
put() {
    mkdir -p "$(dirname "$2")"
    if ! cmp -s "$1" "$2"; then
        cp "$1" "$2.tmp.$$" && mv -f "$2.tmp.$$" "$2"
        changed=1
    fi
}

entry="$(mktemp)"
trap 'rm -f "$entry"' EXIT
# The entry starts this build; the path is quoted as the freedesktop.org desktop entry format asks, and the
# project file a file manager opens follows it (%f).
sed "s|^Exec=orvanta |Exec=\"${executable//\"/\\\"}\" |" "$source/orvanta.desktop" > "$entry"
put "$entry" "$data/applications/orvanta.desktop"
put "$source/orvanta-project.xml" "$data/mime/packages/orvanta-project.xml"
# The application's icons (a PNG for each size and a scalable SVG) and the project type's
# (mimetypes/application-x-orvanta-project.png).
for icon in "$source"/icons/hicolor/*/*/*.png "$source"/icons/hicolor/scalable/*/*.svg; do
    put "$icon" "$data/icons/hicolor/${icon#"$source/icons/hicolor/"}"
done

if [ "$changed" = 1 ] || [ ! -e "$data/mime/mime.cache" ]; then
    update-mime-database "$data/mime"
    update-desktop-database -q "$data/applications" || true
fi
