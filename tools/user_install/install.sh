#!/bin/sh
# Installs Reelrun for you alone, without root: the program into ~/.local/bin, its files into
# ~/.local/share (or $XDG_DATA_HOME, named in ~/.local/bin/.reelrun-files), and registers its desktop entries, demo types and icon for
# you. Every file and folder it makes is listed in <data>/reelrun/installed as it is made, and an
# install over an earlier one keeps that one's list, so that uninstall.sh (copied there too) takes
# back exactly those, also after an install that stopped half-way.
set -eu
from=$(cd "$(dirname "$0")" && pwd)
# The base directory rules: a value that is not a full path is to be ignored.
case "${XDG_DATA_HOME:-}" in /*) data=$XDG_DATA_HOME ;; *) data=$HOME/.local/share ;; esac
bin=$HOME/.local/bin
list=$data/reelrun/installed

# The desktop's tools come first: an install that cannot register the types changes nothing.
for tool in update-mime-database update-desktop-database; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "install.sh needs $tool (shared-mime-info, desktop-file-utils): install it first." >&2
        exit 1
    }
done

# One line in the list, once.
note() {
    grep -qxF "$1" "$list" 2>/dev/null || printf '%s\n' "$1" >>"$list"
}
# Makes a folder and every missing one above it, listing each it made.
make_dir() {
    [ -d "$1" ] && return
    make_dir "$(dirname "$1")"
    mkdir "$1"
    note "$1/"
}
# Writes one file from standard input, listing it when it is new. The new file takes the old
# one's name only once it is whole: a program that runs meanwhile keeps its own file, and never
# sees half of the new one.
write() {  # TO MODE
    make_dir "$(dirname "$1")"
    [ -e "$1" ] || note "$1"
    cat >"$1.new-$$"
    chmod "$2" "$1.new-$$"
    mv -f "$1.new-$$" "$1"
}

# The list first, so that each file after it is listed as it is made, with the folders made for it.
made=""
folder=$data/reelrun
while [ ! -d "$folder" ]; do
    made="$folder/
$made"
    folder=$(dirname "$folder")
done
mkdir -p "$data/reelrun"
: >>"$list"
printf '%s' "$made" | while IFS= read -r folder; do note "$folder"; done
note "$list"
write "$bin/reelrun" 0755 <"$from/bin/reelrun"
(cd "$from/share" && find . -type f ! -path './applications/*' | sed 's|^\./||') >"$list.files"
while read -r file; do
    write "$data/$file" 0644 <"$from/share/$file"
done <"$list.files"
rm -f "$list.files"
write "$data/reelrun/uninstall.sh" 0755 <"$from/uninstall.sh"
# Where the files are, beside the program: it finds them there whatever its environment is when
# it starts (a desktop session without this shell's XDG_DATA_HOME).
printf '%s\n' "$data/reelrun" | write "$bin/.reelrun-files" 0644

# The entries name the program by its full path (~/.local/bin may not be on the desktop's PATH),
# quoted as the desktop reads an entry's command: inside double quotes, a backslash before each
# '"', '`', '$' and '\'; then the value's own escape of '\' and a '%' written twice.
program=$(printf '%s' "$bin/reelrun" | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g' -e 's/%/%%/g')
for entry in reelrun.desktop reelrun-options.desktop reelrun-demos.desktop; do
    while IFS= read -r line; do
        case "$line" in
        Exec=reelrun*) printf 'Exec="%s"%s\n' "$program" "${line#Exec=reelrun}" ;;
        *) printf '%s\n' "$line" ;;
        esac
    done <"$from/share/applications/$entry" | write "$data/applications/$entry" 0644
done
# The caches that the desktop reads, listed when this makes them.
for cache in "$data/mime/mime.cache" "$data/applications/mimeinfo.cache"; do
    [ -e "$cache" ] || note "$cache"
done
update-mime-database "$data/mime" 2>/dev/null
update-desktop-database "$data/applications"
echo "Reelrun is installed for you as $bin/reelrun; $data/reelrun/uninstall.sh removes it."
