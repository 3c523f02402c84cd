#!/bin/sh
# The deep fuzz run: every libFuzzer target for RUNS executions (ten million unless given), two at
# a time, each from its seeds, the kept regressions and the corpus earlier runs grew. Prints each
# target's executions and speed; a crash stops that target and leaves its input in
# build/fuzz/crashes/ (copy it to tests/fuzz/regressions/<target>/ once it is mended).
#   tools/fuzz.sh [RUNS]
set -eu
cd "$(dirname "$0")/.."
runs=${1:-10000000}
tools/install-deps.sh fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
bin=build/fuzz/tests/fuzz
mkdir -p build/fuzz/crashes build/fuzz/logs
run() {
    target=$1
    mkdir -p "build/fuzz/fuzz-corpus/$target"
    # Inputs of up to 512 bytes: enough for every line and record format these readers know, and
    # several times faster here than libFuzzer's default of 4096 (each input is written to a file).
    if nice "$bin/$target" -runs="$runs" -max_len=512 -timeout=10 -rss_limit_mb=1024 -print_final_stats=1 \
        -artifact_prefix="build/fuzz/crashes/$target-" \
        "build/fuzz/fuzz-corpus/$target" "build/fuzz/fuzz-seeds/$target" \
        $( [ -d "tests/fuzz/regressions/$target" ] && echo "tests/fuzz/regressions/$target" ) \
        >"build/fuzz/logs/$target.log" 2>&1; then result=clean; else result=CRASH; fi
    printf '%-24s %-6s %s\n' "$target" "$result" "$(grep -E 'stat::(number_of_executed_units|average_exec_per_sec)' \
        "build/fuzz/logs/$target.log" | awk '{print $2}' | paste -sd' ' | sed 's/ / executions, /; s/$/ per second/')"
}
# The slow, file-reading targets first, so that the pairs finish close together.
for pair in "fuzz_ini fuzz_detect" "fuzz_quakeworld_demo fuzz_journal" \
    "fuzz_recorded_game_dir fuzz_command_line" "fuzz_archive fuzz_demo_details" \
    "fuzz_store_files fuzz_dzip" "fuzz_list_files fuzz_play_lists"; do
    set -- $pair
    run "$1" &
    run "$2"
    wait
done
