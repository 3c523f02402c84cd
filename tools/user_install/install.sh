#!/bin/sh
# Installs Reelrun for you alone, without root: the program into ~/.local/bin, its files into
# ~/.local/share (or $XDG_DATA_HOME), and registers its desktop entries, demo types and icon for
# you. Every file and folder it makes is listed in ~/.local/share/reelrun/installed, so that
# uninstall.sh (copied there too) takes back exactly those.
set -eu
from=$(cd "$(dirname "$0")" && pwd)
data=${XDG_DATA_HOME:-$HOME/.local/share}
bin=$HOME/.local/bin
list=$(mktemp)
trap 'rm -f "$list"' EXIT

# Makes a folder and every missing one above it, listing each it made.
make_dir() {
    [ -d "$1" ] && return
    make_dir "$(dirname "$1")"
    mkdir "$1"
    echo "$1/" >>"$list"
}
# Writes one file from standard input, listing it when it is new.
write() {  # TO MODE
    make_dir "$(dirname "$1")"
    [ -e "$1" ] || echo "$1" >>"$list"
    cat >"$1"
    chmod "$2" "$1"
}

write "$bin/reelrun" 0755 <"$from/bin/reelrun"
(cd "$from/share" && find . -type f ! -path './applications/*' | sed 's|^\./||') >"$list.files"
while read -r file; do
    write "$data/$file" 0644 <"$from/share/$file"
done <"$list.files"
rm -f "$list.files"
write "$data/reelrun/uninstall.sh" 0755 <"$from/uninstall.sh"
# The entries name the program by its full path: ~/.local/bin may not be on the desktop's PATH.
for entry in reelrun.desktop reelrun-options.desktop; do
    sed "s|^Exec=reelrun|Exec=$bin/reelrun|" "$from/share/applications/$entry" |
        write "$data/applications/$entry" 0644
done
# The caches that the desktop reads, listed when this makes them.
for cache in "$data/mime/mime.cache" "$data/applications/mimeinfo.cache"; do
    [ -e "$cache" ] || echo "$cache" >>"$list"
done
update-mime-database "$data/mime" 2>/dev/null
update-desktop-database "$data/applications"
write "$data/reelrun/installed" 0644 <"$list"
echo "Reelrun is installed for you as $bin/reelrun; $data/reelrun/uninstall.sh removes it."
