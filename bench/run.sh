#!/bin/bash
# Measures Reelrun's file scans beside cat and cp on the same 256 MiB files in the same run, from
# the page cache: best of ten wall-clock times, baseline and Reelrun alternating, and peak memory (maximum resident set size).
# Results go to standard output as the table of bench/README.md.
#   bench/run.sh [native|wine]...   (default: both)
#   ONLY=PATTERN bench/run.sh ...   only the rows whose name holds PATTERN
set -euo pipefail
cd "$(dirname "$0")/.."
modes=("$@")
[ ${#modes[@]} -gt 0 ] || modes=(native wine)
command -v /usr/bin/time >/dev/null || apt-get install -y -qq time >/dev/null
command -v unzip >/dev/null || apt-get install -y -qq unzip >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
size_mib=256
# Random bytes hold none of the signatures (a 6-byte match is about 1 in 2^48 per position).
head -c $((size_mib << 20)) /dev/urandom > "$work/plain.dem"
truncate -s $((size_mib << 20)) "$work/plain.dem"
cp "$work/plain.dem" "$work/late.dem"
printf 'progs/' | dd of="$work/late.dem" bs=1 seek=$(( (size_mib << 20) - 6 )) conv=notrunc 2>/dev/null
cp "$work/plain.dem" "$work/plain.qwd"
cp "$work/plain.dem" "$work/plain.mvd"
# A compressed demo: hex digits of random bytes (four bits of information a byte, so gzip halves
# it, about as it shrinks a demo; no '/' in it, so detection reads it to the end).
head -c $((size_mib << 19)) /dev/urandom | basenc --base16 -w0 > "$work/hex.dem"
gzip -6 -c "$work/hex.dem" > "$work/hex.dem.gz"
# The same demo in a zip archive, deflated at the usual level, in a folder as packs keep them.
python3 -c 'import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
    z.write(sys.argv[2], "demos/hex.dem")' "$work/hex.zip" "$work/hex.dem"
# A long Quake demo of a busy level (bench/make_long_demo.py), as DZip packs it and as gzip does.
# DZip is not part of the project: DZIP names a dzip program built from DZip's public source; the
# DZip row is left out without it.
python3 bench/make_long_demo.py "$work/busy.dem" $size_mib
gzip -6 -c "$work/busy.dem" > "$work/busy.dem.gz"
# A pack of 20 Quake demos of 10 MiB each (the busy level), deflated as packs keep them, for the
# demo chooser.
python3 bench/make_long_demo.py "$work/busy10.dem" 10
python3 -c 'import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
    for n in range(20): z.write(sys.argv[2], "demos/run%02d.dem" % n)' "$work/pack.zip" "$work/busy10.dem"
# A co-op run's four views of 10 MiB in a .dz (stored, as bench/make_dzip_views.py writes it),
# inside a zip.
python3 bench/make_dzip_views.py "$work/coop.dz" "$work/busy10.dem" 4
python3 -c 'import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
    z.write(sys.argv[2], "coop.dz")' "$work/coop.zip" "$work/coop.dz"
if [ -n "${DZIP:-}" ] && [ -x "$DZIP" ]; then
    (cd "$work" && "$DZIP" busy.dem -o busy.dz >/dev/null)
fi
head -c 32 /dev/zero > "$work/qwdloop.bin"
mkdir -p "$work/stage"

elapsed() {  # wall-clock seconds of one run of a command
    local start
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    echo "$(date +%s.%N) - $start" | bc -l
}
min() { echo "if ($1 < $2) $1 else $2" | bc -l; }
inside() {  # the seconds the bench program measured itself, without the process start
    "$@" 2>/dev/null | tr -d '\r' | sed -n 's/.*seconds=//p' | awk '{ printf "%.6f", $1 }'
}
peak_kib() { { /usr/bin/time -f %M "$@" >/dev/null; } 2>&1 | tail -1; }
# A staged copy is made only where none is (as in a game's folder): the last run's goes before
# the next run, outside its timing.
unstage() { rm -f "$work"/stage/tempdemo.*; }

row() {  # name, baseline name, baseline command..., --, measured command...
    local name=$1 base_name=$2; shift 2
    [[ -z "${ONLY:-}" || "$name" == *"$ONLY"* ]] || return 0
    local base=() measured=()
    while [ "$1" != "--" ]; do base+=("$1"); shift; done
    shift
    measured=("$@")
    local tb=999 tm=999 ti=999 mem
    # Baseline and Reelrun alternate, so both see the same state of the machine; best of ten.
    for _ in $(seq 10); do
        tb=$(min "$(elapsed "${base[@]}")" "$tb")
        unstage
        tm=$(min "$(elapsed "${measured[@]}")" "$tm")
        unstage
        ti=$(min "$(inside "${measured[@]}")" "$ti")
        unstage
    done
    mem=$(peak_kib "${measured[@]}")
    unstage
    printf '| %s | %s | %.3f s | %.3f s | %.2f | %.3f s | %.2f | %d KiB |\n' "$name" "$base_name" \
        "$tb" "$tm" "$(echo "$tm / $tb" | bc -l)" "$ti" "$(echo "$ti / $tb" | bc -l)" "$mem"
}

for mode in "${modes[@]}"; do
    case $mode in
    native)
        cmake --preset bench >/dev/null && cmake --build --preset bench --target reelrun_bench >/dev/null
        bench=(build/bench/bench/reelrun_bench)
        dir="$work"; stage="$work/stage"
        ;;
    wine)
        cmake --preset windows >/dev/null && cmake --build --preset windows --target reelrun_bench >/dev/null
        bench=(tools/wine-run build/windows/bench/reelrun_bench.exe)
        dir="Z:$work"; stage="Z:$work/stage"
        ;;
    esac
    cp "$work/qwdloop.bin" "$work/stage/qwdloop.bin"
    echo "### $mode, $size_mib MiB, $(date -u +%Y-%m-%d)"
    echo
    echo '| Operation | Baseline | Baseline | Reelrun, whole process | Ratio | Reelrun, the operation alone | Ratio | Peak memory of the process |'
    echo '|---|---|---|---|---|---|---|---|'
    row "detect, no signature" "cat FILE > /dev/null" cat "$work/plain.dem" -- "${bench[@]}" detect "$dir/plain.dem"
    row "detect, signature in the last bytes" "cat FILE > /dev/null" cat "$work/late.dem" -- "${bench[@]}" detect "$dir/late.dem"
    row "QuakeWorld version scan, no version" "cat FILE > /dev/null" cat "$work/plain.qwd" -- "${bench[@]}" qwversion "$dir/plain.qwd"
    row "detect .mvd (a file that is not one)" "cat FILE > /dev/null" cat "$work/plain.mvd" -- "${bench[@]}" detect "$dir/plain.mvd"
    row "detect .dem.gz, no signature" "zcat FILE > /dev/null" zcat "$work/hex.dem.gz" -- "${bench[@]}" detect "$dir/hex.dem.gz"
    row "stage a .dem.gz: inflated, flushed, with its checksum" "zcat FILE > copy" sh -c "zcat '$work/hex.dem.gz' > '$work/stage/zcat.dem'" -- "${bench[@]}" stagegz "$dir/hex.dem.gz" "$stage"
    row "stage a demo from a .zip: inflated, flushed, checked, with its checksum" "unzip -p FILE MEMBER > copy" sh -c "unzip -p '$work/hex.zip' demos/hex.dem > '$work/stage/unzip.dem'" -- "${bench[@]}" stagezip "$dir/hex.zip" demos/hex.dem "$stage"
    if [ -f "$work/busy.dz" ]; then
        row "stage a Quake demo from a .dz: rebuilt, flushed, checked, with its checksum" "Reelrun: the same demo from a .dem.gz" "${bench[@]}" stagegz "$dir/busy.dem.gz" "$stage" -- "${bench[@]}" stagedz "$dir/busy.dz" busy.dem "$stage"
    fi
    row "demo chooser of a pack of 20 demos of 10 MiB: the list shown" "unzip -p FILE > /dev/null (every member)" unzip -p "$work/pack.zip" -- "${bench[@]}" chooser "$dir/pack.zip"
    row "demo chooser of the same pack: every demo's details read" "unzip -p FILE > /dev/null (every member)" unzip -p "$work/pack.zip" -- "${bench[@]}" chooserread "$dir/pack.zip"
    row "demo chooser of a .dz of 4 views of 10 MiB in a zip: every view's details read" "unzip -p FILE > /dev/null" unzip -p "$work/coop.zip" -- "${bench[@]}" chooserread "$dir/coop.zip"
    # A start that hands its demo to the start that plays (which a process of the bench holds
    # meanwhile), beside a process that does nothing. Natively only: a holder under Wine would
    # outlive the kill of its wine-run.
    if [ "$mode" = native ] && [[ -z "${ONLY:-}" || "hand a demo" == *"$ONLY"* ]]; then
        queue=bench-$$
        XDG_RUNTIME_DIR=$work "${bench[@]}" holdqueue "$queue" > "$work/holder.txt" 2>&1 &
        holder=$!
        for _ in $(seq 100); do grep -q holding "$work/holder.txt" 2>/dev/null && break; sleep 0.1; done
        XDG_RUNTIME_DIR=$work row "hand a demo to the start that plays, and end" "true (a process that does nothing)" true -- "${bench[@]}" handoff "$queue"
        kill $holder 2>/dev/null; wait $holder 2>/dev/null || true
    fi
    row "stage + scan + patch a QuakeWorld demo, flushed, with its checksums" "dd conv=fsync (a flushed copy)" dd if="$work/plain.qwd" of="$work/stage/copy.qwd" bs=1M conv=fsync -- "${bench[@]}" stageqw "$dir/plain.qwd" "$stage"
    echo
done
