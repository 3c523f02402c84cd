#!/bin/bash
# Measures Reelrun Demos on 10,000 demos of mixed kinds in nested folders
# (bench/make_demo_library.py), natively, beside cat reading all their bytes and grep searching
# the listed rows, in the same run: best of ten wall-clock times, baseline and Reelrun
# alternating, from the page cache; peak memory (maximum resident set size); and the demo files
# each start opens (strace). Results go to standard output as the tables of bench/README.md.
#   bench/library.sh [COUNT]
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-10000}
command -v /usr/bin/time >/dev/null || apt-get install -y -qq time >/dev/null
command -v strace >/dev/null || apt-get install -y -qq strace >/dev/null
cmake --preset bench >/dev/null
cmake --build --preset bench --target reelrun reelrun_bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
demos=$work/demos
python3 bench/make_demo_library.py "$demos" "$count"
files=$(find "$demos" -type f | wc -l)
bytes=$(du -sb "$demos" | cut -f1)
program=build/bench/app/reelrun
bench=build/bench/bench/reelrun_bench
export REELRUN_DISPATCH_DELAY_MS=0 XDG_CACHE_HOME=$work/cache
cache=$XDG_CACHE_HOME/reelrun/demo-list.cache
mkdir -p "$XDG_CACHE_HOME/reelrun"

elapsed() {  # wall-clock seconds of one run of a command
    local start
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 </dev/null
    echo "$(date +%s.%N) - $start" | bc -l
}
min() { echo "if ($1 < $2) $1 else $2" | bc -l; }
inside() { "$@" 2>/dev/null | sed -n 's/.*seconds=//p' | awk '{ printf "%.6f", $1 }'; }
peak_kib() { /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null 2>&1 </dev/null; tail -1 "$work/peak"; }
# A first start, without a cache; and cat over every file.
fresh=(sh -c 'rm -f "$0" && exec "$@"' "$cache")
cat_all=(sh -c 'find "$0" -type f -exec cat {} + >/dev/null' "$demos")
# The demo files a start opened (not the folders it walked), as strace saw them.
opened() {
    strace -f -qq -e trace=openat -o "$work/strace.txt" "$@" >/dev/null 2>&1 </dev/null
    grep -F "\"$demos/" "$work/strace.txt" | grep -vc O_DIRECTORY || true
}

row() {  # name, baseline name, [base command... --] measured (whole process) -- measured (alone)
    local name=$1 base_name=$2; shift 2
    local base=() whole=() alone=()
    while [ "$1" != "--" ]; do base+=("$1"); shift; done
    shift
    while [ "$1" != "--" ]; do whole+=("$1"); shift; done
    shift
    alone=("$@")
    local tb=999 tw=999 ta=999
    for _ in $(seq 10); do
        if [ "${base[0]}" = inside ]; then
            tb=$(min "$("${base[@]}")" "$tb")
        else
            tb=$(min "$(elapsed "${base[@]}")" "$tb")
        fi
        tw=$(min "$(elapsed "${whole[@]}")" "$tw")
        ta=$(min "$(inside "${alone[@]}")" "$ta")
    done
    printf '| %s | %s | %.4f s | %.4f s | %.3f | %.4f s | %.3f | %d KiB |\n' "$name" "$base_name" \
        "$tb" "$tw" "$(echo "$tw / $tb" | bc -l)" "$ta" "$(echo "$ta / $tb" | bc -l)" \
        "$(peak_kib "${whole[@]}")"
}

echo "### native, $count demos ($files files, $((bytes >> 20)) MiB), $(date -u +%Y-%m-%d)"
echo
echo '| Operation | Baseline | Baseline | Reelrun, whole process | Ratio | Reelrun, the operation alone | Ratio | Peak memory of the process |'
echo '|---|---|---|---|---|---|---|---|'
row "first start: every demo found and read, the list shown" "cat every file > /dev/null" \
    "${cat_all[@]}" -- "${fresh[@]}" "$program" --library "$demos" -- \
    "${fresh[@]}" "$bench" library "$demos" "$cache"
"${fresh[@]}" "$bench" library "$demos" "$cache" >/dev/null
row "second start: the list shown from the cache" "Reelrun's first start (the operation alone)" \
    inside "${fresh[@]}" "$bench" library "$demos" "$cache" -- "$program" --library "$demos" -- \
    "$bench" librarycached "$demos" "$cache"
"$program" --library "$demos" </dev/null 2>"$work/rows.txt" >/dev/null
row "a search over the list: \"ranger e1m1\"" "grep -ci over the rows the list printed" \
    grep -ci "ranger.*e1m1\|e1m1.*ranger" "$work/rows.txt" -- \
    "$bench" librarysearch "$cache" "ranger e1m1" -- "$bench" librarysearch "$cache" "ranger e1m1"
echo
rm -f "$cache"
first=$(opened "$program" --library "$demos")
second=$(opened "$program" --library "$demos")
touch "$(find "$demos" -name '*.dem' | head -1)"
changed=$(opened "$program" --library "$demos")
echo "Demo files opened (strace): the first start $first, the second start $second, the start after one demo changed $changed."
