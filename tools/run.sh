#!/bin/sh
# Builds the Windows program and starts it under Wine: with a demo's path it plays the demo, with
# none it opens the Options dialog. Without a desktop (no DISPLAY) it starts a virtual one.
#   run.sh [-mod] [DEMO]
set -eu
cd "$(dirname "$0")/.."
tools/install-deps.sh windows
cmake --preset windows >/dev/null
cmake --build --preset windows --target reelrun

export WINEPREFIX="$PWD/build/windows/wineprefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="
if [ -z "${DISPLAY:-}" ]; then
    Xvfb :99 -noreset -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    trap 'kill $! 2>/dev/null' EXIT
    export DISPLAY=:99
    echo "No desktop: running on the virtual display :99" >&2
fi
# Wine joins the arguments with one blank and quotes a path with blanks, as Windows does.
mod=""
if [ "${1:-}" = "-mod" ]; then mod="-mod"; shift; fi
demo=""
if [ $# -gt 0 ]; then demo=$(winepath -w "$1" 2>/dev/null); fi
set -- $mod
[ -n "$demo" ] && set -- "$@" "$demo"
status=0
tools/wine-run build/windows/app/reelrun.exe "$@" || status=$?
echo "reelrun.exe ended with status $status" >&2
exit $status
