#!/bin/sh
# Runs every test: the native build under AddressSanitizer and UBSan (with Debian's Quake engines
# playing what the program stages, and the Debian package that the linux preset builds), a short
# run of each fuzz target, then the Windows build under Wine, in a virtual X display that this
# script starts and stops.
set -eu
cd "$(dirname "$0")/.."
tools/install-deps.sh native windows engines fuzz desktop

cmake --preset native >/dev/null
cmake --build --preset native
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
cmake --preset linux >/dev/null
cmake --build --preset linux --target deb
cmake --preset windows >/dev/null
cmake --build --preset windows

# A display of our own: Xvfb picks a free number and tells it through -displayfd. -noreset: by
# default the server resets when its last client leaves, and a program connecting meanwhile is
# refused (between two tests, a program's first window then fails to open).
tmp=$(mktemp -d)
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$tmp"' EXIT
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$tmp/display")"

ctest --preset native
ctest --preset fuzz
ctest --preset windows
