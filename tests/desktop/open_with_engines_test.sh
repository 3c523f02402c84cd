#!/bin/sh
# A double-click as the file manager passes it on (xdg-open, through GLib as GNOME's file manager
# opens a file), by an unprivileged player, with the Debian package unpacked into a folder of its
# own and Debian's engines: the game data is root's, as game-data-packager installs it, so the
# demo is staged in the engine's own folder in the player's home; each engine plays its demo to
# the end and quits; the data stays as it was and nothing staged is left. A Quake demo with data
# in a folder the player owns (a Steam library) is staged there, the engine told where with its
# base-folder option.
#   open_with_engines_test.sh DEB GAME_DATA
# Needs root (to make root's data and to become the player) and a display; 77 (skipped) without.
set -eu
deb=$1 game_data=$2
[ "$(id -u)" -eq 0 ] || { echo "needs root: the test becomes an unprivileged player" >&2; exit 77; }
[ -n "${DISPLAY:-}" ] || { echo "the engines need a display" >&2; exit 77; }
[ -f "$deb" ] || { echo "no package at $deb: build it with the linux preset's deb target" >&2; exit 1; }
. "$(dirname "$0")/checks.sh"
chmod 755 "$work"

player=reelrun-player
home=$work/home
if id "$player" >/dev/null 2>&1; then usermod -d "$home" "$player"
else useradd --system --no-create-home --home-dir "$home" --shell /usr/sbin/nologin "$player"; fi
# The player goes with the test (QuakeSpasm takes its home from the account, not from $HOME).
trap 'pkill -KILL -u "$player" 2>/dev/null || true; userdel "$player" 2>/dev/null || true; rm -rf "$work"' EXIT

root=$work/root
dpkg -x "$deb" "$root"
update-mime-database "$root/usr/share/mime" 2>/dev/null
update-desktop-database "$root/usr/share/applications"

# Root's data, readable by all and writable by none but root.
data=$work/data
mkdir -p "$data/quake" "$data/quake2" "$work/demos" "$work/bin"
cp -r "$game_data/id1" "$data/quake/"
cp -r /usr/share/games/ezquake "$data/quake/ezquake"
cp -r "$game_data/baseq2" "$data/quake2/"
# ezQuake writes its console (-condebug) into <base>/qw when that is there: the player's.
mkdir -p "$data/quake/qw"
chmod -R a+rX,go-w "$data"
chown "$player" "$data/quake/qw"
printf '#!/bin/sh\nexec /usr/lib/games/ezquake/ezquake -condebug "$@"\n' >"$work/bin/ezquake"
chmod 755 "$work/bin" "$work/bin/ezquake"
# A Steam library of the player's.
library=$work/steamapps/common/Quake
mkdir -p "$library"
cp -r "$game_data/id1" "$library/"
for demo in quake.dem quakeworld.qwd quake2.dm2; do cp "$game_data/$demo" "$work/demos/"; done
chmod -R a+rX "$work/demos" "$work/steamapps"
mkdir -p "$home/.config/reelrun"
chown -R "$player" "$home" "$work/steamapps"

settings() {
    printf '[Reelrun]\nQuake1=/usr/games/quakespasm\nQuake1-Data=%s\nQW-2.2=%s\nQW-2.2-Data=%s\nQuake2=/usr/lib/yamagi-quake2/quake2\nQuake2-Data=%s\n' \
        "$1" "$work/bin/ezquake" "$data/quake" "$data/quake2" >"$home/.config/reelrun/reelrun.ini"
}
# FOLDER FILE: every file and folder in it, with size, mode and owner (ezQuake's console log aside).
listing() { (cd "$1" && find . -path ./quake/qw -prune -o -printf '%p %s %m %u\n' | sort) >"$2"; }

# DEMO: the player opens it as the file manager would, and the game it starts ends by itself.
open_as_player() {
    : >"$work/output.txt"
    runuser -u "$player" -- env -i HOME="$home" DISPLAY="$DISPLAY" PATH="$root/usr/bin:/usr/bin:/bin" \
        XDG_DATA_DIRS="$root/usr/share:/usr/share" XDG_CURRENT_DESKTOP=GNOME \
        xdg-open "$1" >>"$work/output.txt" 2>&1 || fail "xdg-open $1"
    # The program starts from xdg-open and plays; the game quits at the demo's end.
    waited=0
    while pgrep -u "$player" >/dev/null && [ "$waited" -lt 90 ]; do sleep 1; waited=$((waited + 1)); done
    [ "$waited" -lt 90 ] || fail "$(basename "$1"): the game did not quit at the demo's end"
}
expect_text() { grep -qF "$2" "$1" || fail "$(basename "$1") lacks: $2"; }
# FOLDER PAK: nothing staged is left in it: the demo, the playback script, the support pak PAK.
expect_none_staged() {
    left=$(find "$1" -name 'tempdemo*' -o -name '*_play.cfg' -o -name "$2" 2>/dev/null)
    [ -z "$left" ] || fail "left behind: $left"
}

settings "$data/quake"
listing "$data" "$work/data-before.txt"

open_as_player "$work/demos/quake.dem"
expect_text "$work/output.txt" "Playing demo from tempdemo.dem"
expect_text "$work/output.txt" "Reelrun test demo: the end"
[ -d "$home/.quakespasm/id1" ] || fail "no QuakeSpasm folder in the player's home"
expect_none_staged "$home/.quakespasm" pak0.pak

open_as_player "$work/demos/quakeworld.qwd"
expect_text "$data/quake/qw/qconsole.log" "Playing demo from tempdemo.qwd"
expect_text "$data/quake/qw/qconsole.log" "Reelrun test demo: the end"
expect_none_staged "$home/.ezquake" pak0.pak

open_as_player "$work/demos/quake2.dm2"
expect_text "$work/output.txt" "Reelrun test demo: the end"
expect_none_staged "$home/.yq2" pak0.pak

listing "$data" "$work/data-after.txt"
diff "$work/data-before.txt" "$work/data-after.txt" >&2 || fail "root's data changed"

# The player's own library: staged beside the data, the engine told where it is.
settings "$library"
listing "$library" "$work/library-before.txt"
open_as_player "$work/demos/quake.dem"
expect_text "$work/output.txt" "quakespasm -basedir $library +exec dem_play.cfg"
expect_text "$work/output.txt" "Reelrun test demo: the end"
expect_none_staged "$library" pak1.pak
listing "$library" "$work/library-after.txt"
diff "$work/library-before.txt" "$work/library-after.txt" >&2 || fail "the library changed"

[ "$failures" -eq 0 ] && echo "xdg-open plays each demo in Debian's engines as an unprivileged player and leaves no trace"
exit "$failures"
