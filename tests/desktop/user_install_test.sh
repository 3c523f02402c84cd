#!/bin/sh
# The per-user tarball: install.sh into a home folder of its own puts the program under ~/.local
# and registers the demo types and the entries for that user alone (the system's folders are only
# read); the program plays a demo from there; uninstall.sh leaves the home folder as it was.
#   user_install_test.sh TARBALL DEMO_DIR FAKE_GAME
set -eu
tarball=$1 demos=$2 fake_game=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
[ -f "$tarball" ] || { echo "no tarball at $tarball: build the linux preset's deb target" >&2; exit 1; }

export HOME="$work/home"
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_STATE_HOME XDG_RUNTIME_DIR
export XDG_DATA_DIRS=/usr/share XDG_CONFIG_DIRS="$work/config"
mkdir -p "$HOME/.config/reelrun" "$HOME/Documents" "$XDG_CONFIG_DIRS"
echo "the user's own" >"$HOME/Documents/notes.txt"
game=$work/quake
mkdir -p "$game/id1"
cp "$fake_game" "$game/quake"
printf 'PACK game data' >"$game/id1/pak0.pak"
printf '[Reelrun]\nQuake1=%s\n' "$game/quake" >"$HOME/.config/reelrun/reelrun.ini"
snapshot() { (cd "$HOME" && find . -printf '%p %s %m\n' | sort); }
before=$(snapshot)

tar -xzf "$tarball" -C "$work"
sh "$work"/reelrun-*/install.sh >"$work/install.txt" 2>&1 || fail "install.sh: $(cat "$work/install.txt")"
[ -x "$HOME/.local/bin/reelrun" ] || fail "no ~/.local/bin/reelrun"
grep -q "^Exec=$HOME/.local/bin/reelrun %F$" "$HOME/.local/share/applications/reelrun.desktop" ||
    fail "the entry does not name the installed program"

# The user's desktop: the types and the default, with nothing of the package outside HOME.
files=$work/files
mkdir -p "$files"
cp "$demos/quakeworld.qwd" "$files/match.qwd"
cp "$demos/quake.dem" "$files/run.dem"
for pair in "match.qwd application/x-quakeworlddemo" "run.dem application/x-quakedemo"; do
    set -- $pair
    found=$(gio info -a standard::content-type "$files/$1" | sed -n 's/^ *standard::content-type: //p')
    [ "$found" = "$2" ] || fail "$1: $found, not $2"
    opener=$(gio mime "$2" | sed -n '1s/.*: //p')
    [ "$opener" = reelrun.desktop ] || fail "$2 opens with '$opener'"
done

# The installed program plays with the support files in ~/.local/share/reelrun.
REELRUN_DISPATCH_DELAY_MS=0 REELRUN_FAKE_GAME_LOG="$work/game.log" \
    "$HOME/.local/bin/reelrun" "$files/run.dem" >"$work/output.txt" 2>&1 || fail "the program: $(cat "$work/output.txt")"
grep -q 'file: id1/dem_play.cfg' "$work/game.log" 2>/dev/null || fail "the playback script was not staged"
# What the run kept for itself is the user's, not the install's.
rm -rf "$HOME/.local/state"

sh "$HOME/.local/share/reelrun/uninstall.sh" >"$work/uninstall.txt" 2>&1 || fail "uninstall.sh: $(cat "$work/uninstall.txt")"
after=$(snapshot)
[ "$before" = "$after" ] || fail "the home folder changed: $(printf '%s\n' "$before" >"$work/b"; printf '%s\n' "$after" >"$work/a"; diff "$work/b" "$work/a")"

[ "$failures" -eq 0 ] && echo "installed for one user, played, and removed without a trace"
exit "$failures"
