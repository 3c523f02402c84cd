# What the tests of the Linux packages share, sourced by each: a scratch folder, the failures
# counted, the desktop's type of a file as GLib gives it, and a run of the packaged program with
# the fake game as the user's Quake.

# REELRUN_TEST_FOLDER names it for pictures whose paths should read well.
if [ -n "${REELRUN_TEST_FOLDER:-}" ]; then work=$REELRUN_TEST_FOLDER; mkdir -p "$work"; else work=$(mktemp -d); fi
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

type_of() { gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'; }

# FILE TYPE: the file is of the type, and the type opens with Reelrun.
expect_reelrun_type() {
    found=$(type_of "$1")
    [ "$found" = "$2" ] || fail "$(basename "$1"): $found, not $2"
    opener=$(gio mime "$2" | sed -n '1s/.*: //p')
    [ "$opener" = reelrun.desktop ] || fail "$2 opens with '$opener'"
}

# FAKE_GAME: a Quake folder at $work/quake with the fake game as its program, set up in the
# settings of the user whose home is $HOME.
set_up_quake() {
    game=$work/quake
    mkdir -p "$game/id1" "$HOME/.config/reelrun"
    cp "$1" "$game/quake"
    printf 'PACK game data' >"$game/id1/pak0.pak"
    printf '[Reelrun]\nQuake1=%s\n' "$game/quake" >"$HOME/.config/reelrun/reelrun.ini"
}

# PROGRAM DEMO: the program plays the demo in that Quake with its support files, and cleans up.
expect_played() {
    REELRUN_DISPATCH_DELAY_MS=0 REELRUN_FAKE_GAME_LOG="$work/game.log" "$1" "$2" >"$work/output.txt" 2>&1 ||
        fail "the program: $(cat "$work/output.txt")"
    grep -q 'file: id1/tempdemo.dem' "$work/game.log" 2>/dev/null || fail "the demo was not staged"
    grep -q 'file: id1/dem_play.cfg' "$work/game.log" 2>/dev/null || fail "the playback script was not staged"
    [ -z "$(find "$work/quake" -name 'tempdemo*')" ] || fail "the staged demo stayed"
}
