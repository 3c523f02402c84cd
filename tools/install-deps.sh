#!/bin/sh
# Installs what building and testing Reelrun needs, from Debian's packages, when it is missing.
# As root it installs; otherwise it prints the command to run and stops.
#   install-deps.sh [native] [windows] [engines] [fuzz] [pictures] [desktop]
set -eu
packages="cmake make g++ googletest libgtest-dev python3 zlib1g-dev nlohmann-json3-dev"
for part in "$@"; do
    case "$part" in
    windows) packages="$packages g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 xvfb nsis" ;;
    # Real engines for the playback tests, drawing through Mesa into the virtual display.
    # Yamagi Quake II is in Debian's contrib component. Flatpak and its sandbox run the same
    # engines as Flatpak apps.
    engines) packages="$packages quakespasm ezquake darkplaces yamagi-quake2 xvfb coreutils util-linux libgl1-mesa-dri flatpak bubblewrap"
             contrib=yes ;;
    # libFuzzer and the sanitizers' runtime come with clang.
    fuzz) packages="$packages clang-14 libclang-rt-14-dev" ;;
    # Pictures of the windows: BMP to PNG.
    pictures) packages="$packages imagemagick" ;;
    # The desktop files and the types: their checkers, GLib's view of them as file managers ask,
    # the package's builder and checker, xdg-open as a double-click, GTK 4 for the windows, and
    # xdotool and ImageMagick's import to drive them and look at them.
    desktop) packages="$packages desktop-file-utils shared-mime-info libglib2.0-bin dpkg-dev lintian xdg-utils libgtk-4-dev xdotool imagemagick" ;;
    esac
done
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
    echo "Reelrun needs these Debian packages:$missing" >&2
    echo "Install them with: sudo apt-get update && sudo apt-get install -y$missing" >&2
    exit 1
fi
echo "Installing:$missing" >&2
export DEBIAN_FRONTEND=noninteractive
# Debian's contrib component, from the same mirror and release as the system's own sources.
if [ "${contrib:-}" = yes ] && ! grep -rqsE "^(Components:.*|deb .*) contrib" /etc/apt/sources.list /etc/apt/sources.list.d/; then
    . /etc/os-release
    printf 'Types: deb\nURIs: http://deb.debian.org/debian\nSuites: %s\nComponents: contrib\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
        "$VERSION_CODENAME" >/etc/apt/sources.list.d/reelrun-contrib.sources
    apt-get update -qq
fi
apt-get install -y -qq $missing >/dev/null 2>&1 || { apt-get update -qq && apt-get install -y -qq $missing; }
