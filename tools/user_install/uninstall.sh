#!/bin/sh
# Takes back what install.sh put into your home folder: the files and folders it made, as its
# list says; the desktop's caches are made again without Reelrun's entries, or go where install.sh
# made them and nothing else of yours needs them. A folder that holds something of yours stays.
set -eu
# The base directory rules: a value that is not a full path is to be ignored.
case "${XDG_DATA_HOME:-}" in /*) data=$XDG_DATA_HOME ;; *) data=$HOME/.local/share ;; esac
# Run from where install.sh put it, its list is beside it, whatever XDG_DATA_HOME says now.
here=$(cd "$(dirname "$0")" && pwd)
[ -f "$here/installed" ] && data=$(dirname "$here")
list=$data/reelrun/installed
[ -f "$list" ] || { echo "Reelrun is not installed for you: $list is missing." >&2; exit 1; }
made=$(cat "$list")
listed() { printf '%s\n' "$made" | grep -qxF "$1"; }

printf '%s\n' "$made" | grep -v '/$' | while read -r file; do
    case "$file" in */mime.cache | */mimeinfo.cache) ;; *) rm -f "$file" ;; esac
done
rm -f "$list"

# The types: a database of Reelrun's alone goes whole; one of other packages too is made again.
if [ -d "$data/mime" ]; then
    if listed "$data/mime/" && [ -z "$(ls -A "$data/mime/packages" 2>/dev/null)" ]; then
        rm -rf "$data/mime"
    else
        ! command -v update-mime-database >/dev/null || update-mime-database "$data/mime" 2>/dev/null
    fi
fi
# The entries' cache likewise.
if [ -d "$data/applications" ]; then
    if listed "$data/applications/mimeinfo.cache" && [ -z "$(ls "$data/applications" | grep -v '^mimeinfo.cache$')" ]; then
        rm -f "$data/applications/mimeinfo.cache"
    else
        ! command -v update-desktop-database >/dev/null || update-desktop-database "$data/applications"
    fi
fi
# The folders it made, deepest first, when they are empty.
printf '%s\n' "$made" | grep '/$' | sort -r | while read -r folder; do
    rmdir "$folder" 2>/dev/null || true
done
echo "Reelrun is removed."
