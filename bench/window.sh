#!/bin/bash
# Times Reelrun Demos' own window (bench/window_bench.cpp) on 10,000 and 100,000 demos of mixed
# kinds (bench/make_demo_library.py): GTK 4 natively (with its GL renderer and with its cairo
# one) and Win32 under Wine, each on a virtual display of its own, a first start without a cache and a second from it. Each figure is the
# best of three starts; peak memory is the maximum resident set size of the process. Results go
# to standard output as the table of bench/README.md.
#   bench/window.sh [COUNT...]   (default: 10000 100000)
set -euo pipefail
cd "$(dirname "$0")/.."
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(10000 100000)
command -v /usr/bin/time >/dev/null || apt-get install -y -qq time >/dev/null
cmake --preset linux >/dev/null && cmake --build --preset linux --target reelrun_window_bench >/dev/null
cmake --preset windows >/dev/null && cmake --build --preset windows --target reelrun_window_bench >/dev/null

work=$(mktemp -d)
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
words="e1m1 ranger"

# MODE FOLDER SETTINGS CACHE: one start's figures, as the program prints them, and its peak.
start() {
    local mode=$1 folder=$2 settings=$3 cache=$4
    if [ "$mode" = gtk ] || [ "$mode" = gtk-cairo ]; then
        # GTK's own renderer (GL, on Xvfb's software GL), or its cairo one, which takes less.
        local renderer=(env -u GSK_RENDERER)
        [ "$mode" = gtk ] || renderer=(env GSK_RENDERER=cairo)
        "${renderer[@]}" /usr/bin/time -f "peak_kib=%M" build/linux/bench/reelrun_window_bench \
            "$settings" "$cache" "$folder" "$words" 2>&1 | grep -E "seconds=|peak_kib=" | tr '\n' ' '
    else
        /usr/bin/time -f "peak_kib=%M" tools/wine-run build/windows/bench/reelrun_window_bench.exe \
            "Z:$settings" "Z:$cache" "Z:$folder" "$words" 2>&1 | tr -d '\r' |
            grep -E "seconds=|peak_kib=" | tr '\n' ' '
    fi
}
field() { sed -En "s/(^|.* )$1=([0-9.]*).*/\2/p"; }
best() { sort -g | head -1; }

echo "### Reelrun Demos' window, $(date -u +%Y-%m-%d)"
echo
echo '| Demos | Desktop | Start | First rows | Whole list read | First key of the search | Each later key, slowest | Peak memory |'
echo '|---|---|---|---|---|---|---|---|'
for count in "${counts[@]}"; do
    python3 bench/make_demo_library.py "$work/demos-$count" "$count" >/dev/null
    for mode in gtk gtk-cairo wine; do
        for kind in "without a cache" "from the cache"; do
            : >"$work/runs"
            for _ in 1 2 3; do
                rm -rf "$work/settings"; mkdir -p "$work/settings" "$work/cache-$mode"
                [ "$kind" = "from the cache" ] || rm -f "$work/cache-$mode/demo-list.cache"
                start "$mode" "$work/demos-$count" "$work/settings" "$work/cache-$mode" >>"$work/runs"
                echo >>"$work/runs"
            done
            printf '| %s | %s | %s | %.3f s | %.3f s | %.3f s | %.3f s | %d MiB |\n' "$count" \
                "$(case $mode in gtk) echo "GTK 4, native";; gtk-cairo) echo "GTK 4, native, cairo";; *) echo "Win32, Wine";; esac)" "$kind" \
                "$(field first_rows_seconds <"$work/runs" | best)" "$(field read_seconds <"$work/runs" | best)" \
                "$(field keystroke_seconds <"$work/runs" | best)" \
                "$(field later_keystroke_seconds <"$work/runs" | best)" \
                "$(( $(field peak_kib <"$work/runs" | best) / 1024 ))"
        done
        rm -rf "$work/cache-$mode"
    done
done
