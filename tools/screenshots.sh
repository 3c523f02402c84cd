#!/bin/sh
# Takes a picture of each of Reelrun's windows under a virtual display and writes them as PNG files
# into build/screenshots/ (and, with --docs, into docs/ for the README).
set -eu
cd "$(dirname "$0")/.."
tools/install-deps.sh windows pictures
cmake --preset windows >/dev/null
cmake --build --preset windows --target reelrun screenshots keepalive >/dev/null

tmp=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" >/dev/null 2>&1 &
xvfb=$!
trap 'tools/wine-session stop; kill $xvfb 2>/dev/null; rm -rf "$tmp"' EXIT
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$tmp/display")"
tools/wine-session start build/windows/tests/e2e/keepalive.exe
out=build/screenshots
mkdir -p "$out"
tools/wine-run build/windows/tests/e2e/screenshots.exe "$(winepath -w build/windows/app/reelrun.exe)" \
    "$(winepath -w "$out")"
for bmp in "$out"/*.bmp; do
    /usr/bin/convert "$bmp" "${bmp%.bmp}.png"
    rm "$bmp"
done
[ "${1:-}" = "--docs" ] && cp "$out"/*.png docs/
ls "$out"
