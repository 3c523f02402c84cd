#!/bin/sh
# The README's pictures of the Linux program (docs/linux-*.png): the GTK windows test run with a
# picture taken at each step, in a home whose paths read well, on a display of its own.
#   make_linux_pictures.sh   (after the native build and the linux preset's deb target)
set -eu
cd "$(dirname "$0")/.."
folder=/tmp/player
rm -rf "$folder"
Xvfb :91 -noreset -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb; rm -rf "$folder"' EXIT
sleep 1
DISPLAY=:91 PICTURES="$PWD/docs" REELRUN_TEST_FOLDER="$folder" \
    sh tests/desktop/gtk_windows_test.sh dist/reelrun_2.1_amd64.deb build/native/engine-data \
    build/native/tests/fake_game
