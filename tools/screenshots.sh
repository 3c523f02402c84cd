#!/bin/sh
# Takes a picture of each of Reelrun's windows under a virtual display, at 96 dpi and at 150 %, and
# writes them as PNG files into build/screenshots/ (and, with --docs, those the README shows into
# docs/).
set -eu
cd "$(dirname "$0")/.."
tools/install-deps.sh windows pictures
cmake --preset windows >/dev/null
cmake --build --preset windows --target reelrun screenshots keepalive >/dev/null

tmp=$(mktemp -d)
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" >/dev/null 2>&1 &
xvfb=$!
# The pictures at 150 % come from a prefix of their own, whose screen is set to 144 dpi, so that
# the tests' prefix keeps 96 dpi.
scaled_prefix=$PWD/build/windows/wineprefix-150
# The windows' own settings, which Reelrun writes beside the program it ran (the build's), go too:
# the tests copy that folder.
trap 'tools/wine-session stop; WINEPREFIX=$scaled_prefix tools/wine-session stop; kill $xvfb 2>/dev/null; rm -rf "$tmp"; rm -f build/windows/app/reelrun.ini build/windows/app/play-lists' EXIT
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$tmp/display")"
out=build/screenshots
mkdir -p "$out"
keepalive=build/windows/tests/e2e/keepalive.exe
shoot() {  # NAME_SUFFIX
    tools/wine-session start $keepalive
    tools/wine-run build/windows/tests/e2e/screenshots.exe "$(winepath -w build/windows/app/reelrun.exe)" \
        "$(winepath -w "$out")" "$1"
    tools/wine-session stop
}
shoot ""
WINEPREFIX=$scaled_prefix tools/wine-run reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
    /d 144 /f >/dev/null 2>&1
WINEPREFIX=$scaled_prefix shoot -150
for bmp in "$out"/*.bmp; do
    /usr/bin/convert "$bmp" "${bmp%.bmp}.png"
    rm "$bmp"
done
# With --docs, the pictures the README shows.
if [ "${1:-}" = "--docs" ]; then
    for png in "$out"/*.png; do
        if grep -q "docs/$(basename "$png")" README.md; then cp "$png" docs/; fi
    done
fi
ls "$out"
