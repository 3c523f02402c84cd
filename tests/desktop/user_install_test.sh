#!/bin/sh
# The per-user tarball: install.sh into a home folder of its own puts the program under ~/.local
# and registers the demo types and the entries for that user alone (the system's folders are only
# read); the program plays a demo from there; uninstall.sh leaves the home folder as it was.
#   user_install_test.sh TARBALL DEMO_DIR FAKE_GAME
set -eu
tarball=$1 demos=$2 fake_game=$3
. "$(dirname "$0")/checks.sh"
[ -f "$tarball" ] || { echo "no tarball at $tarball: build the linux preset's deb target" >&2; exit 1; }

export HOME="$work/home"
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_STATE_HOME XDG_RUNTIME_DIR
export XDG_DATA_DIRS=/usr/share XDG_CONFIG_DIRS="$work/config"
mkdir -p "$HOME/Documents" "$XDG_CONFIG_DIRS"
echo "the user's own" >"$HOME/Documents/notes.txt"
set_up_quake "$fake_game"
# The toolkit's caches (~/.cache: fonts, shaders), which any GTK program makes, aside.
snapshot() { (cd "$HOME" && find . -path ./.cache -prune -o -printf '%p %s %m\n' | sort); }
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
expect_reelrun_type "$files/match.qwd" application/x-quakeworlddemo
expect_reelrun_type "$files/run.dem" application/x-quakedemo

# The installed program plays with the support files in ~/.local/share/reelrun.
expect_played "$HOME/.local/bin/reelrun" "$files/run.dem"
# What the run kept for itself is the user's, not the install's.
rm -rf "$HOME/.local/state"

sh "$HOME/.local/share/reelrun/uninstall.sh" >"$work/uninstall.txt" 2>&1 || fail "uninstall.sh: $(cat "$work/uninstall.txt")"
after=$(snapshot)
[ "$before" = "$after" ] || fail "the home folder changed: $(printf '%s\n' "$before" >"$work/b"; printf '%s\n' "$after" >"$work/a"; diff "$work/b" "$work/a")"

[ "$failures" -eq 0 ] && echo "installed for one user, played, and removed without a trace"
exit "$failures"
