#!/bin/sh
# Builds Reelrun's setup program with NSIS (Debian package nsis) from a folder that holds exactly
# the program's files (the build's release folder).
#   make_installer.sh RELEASE_DIR ICON OUT_FILE
set -eu
app=$(cd "$1" && pwd)
icon=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
out=$3
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The program folder's files, to install and to remove again by name (the folder may hold the
# user's settings by then, which stay).
: >"$tmp/files.nsh"
: >"$tmp/remove.nsh"
(cd "$app" && find . -type d | sort) | while read -r dir; do
    rel=${dir#./}
    [ "$dir" = . ] && rel=""
    win=$(printf '%s' "$rel" | tr / '\\')
    printf 'SetOutPath "$INSTDIR%s"\n' "${win:+\\$win}" >>"$tmp/files.nsh"
    for file in $(cd "$app/$rel" && find . -maxdepth 1 -type f | sort); do
        name=${file#./}
        printf 'File "%s"\n' "$app/${rel:+$rel/}$name" >>"$tmp/files.nsh"
        printf 'Delete "$INSTDIR%s\\%s"\n' "${win:+\\$win}" "$name" >>"$tmp/remove.nsh"
    done
done
# Folders last, deepest first, and only when empty.
(cd "$app" && find . -mindepth 1 -type d | sort -r) | while read -r dir; do
    printf 'RMDir "$INSTDIR\\%s"\n' "$(printf '%s' "${dir#./}" | tr / '\\')" >>"$tmp/remove.nsh"
done
size_kb=$(du -sk "$app" | cut -f1)

mkdir -p "$(dirname "$out")"
makensis -V2 -DAPP_DIR="$app" -DICON="$icon" -DOUT_FILE="$(cd "$(dirname "$out")" && pwd)/$(basename "$out")" \
    -DFILES_NSH="$tmp/files.nsh" -DREMOVE_NSH="$tmp/remove.nsh" -DSIZE_KB="$size_kb" \
    "$here/reelrun.nsi"
