#!/bin/sh
# The per-user tarball: install.sh into a home folder of its own puts the program under ~/.local
# and registers the demo types and the entries for that user alone (the system's folders are only
# read); the program, opened through its desktop entry as a double-click opens it, plays a demo;
# uninstall.sh leaves the home folder as it was. Also in homes whose names need quoting, with
# $XDG_DATA_HOME set (or set to a relative path, which the base directory rules ignore; or set at
# the install only), installed twice (the second time with the program running), without a tool
# it needs, and stopped half-way.
#   user_install_test.sh TARBALL DEMO_DIR FAKE_GAME
set -eu
tarball=$1 demos=$2 fake_game=$3
. "$(dirname "$0")/checks.sh"
[ -f "$tarball" ] || { echo "no tarball at $tarball: build the linux preset's deb target" >&2; exit 1; }
tar -xzf "$tarball" -C "$work"
tree=$(echo "$work"/reelrun-*)
real_path=$PATH

# The toolkit's caches (~/.cache: fonts, shaders), which any GTK program makes, aside.
snapshot() { (cd "$HOME" && find . -path ./.cache -prune -o -printf '%p %s %m\n' | sort); }
expect_home_as_before() {
    after=$(snapshot)
    [ "$before" = "$after" ] ||
        fail "$1: the home folder changed: $(printf '%s\n' "$before" >"$work/b"; printf '%s\n' "$after" >"$work/a"; diff "$work/b" "$work/a")"
}

# A folder of links to the commands install.sh uses, but for the one left out.
path_without() {
    folder=$work/path-without-$1
    mkdir -p "$folder"
    for tool in sh dirname mkdir grep cat chmod mv find sed rm update-mime-database update-desktop-database; do
        [ "$tool" = "$1" ] || ln -sf "$(PATH=$real_path command -v "$tool")" "$folder/$tool"
    done
    echo "$folder"
}

# NAME HOME_NAME XDG_DATA_HOME INSTALLS [unset]: a home of its own, installed INSTALLS times (the
# program running meanwhile, from the second on), the types and entries checked, a demo played
# through the entry (without XDG_DATA_HOME, with "unset", as a desktop session without the
# shell's profile starts it), then uninstalled.
installs_plays_and_uninstalls() {
    name=$1 data_home=$3 installs=$4 at_run=${5:-}
    export HOME="$work/$2"
    unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_STATE_HOME XDG_RUNTIME_DIR
    [ -n "$data_home" ] && export XDG_DATA_HOME="$data_home"
    case "$data_home" in /*) data=$data_home ;; *) data=$HOME/.local/share ;; esac
    export XDG_DATA_DIRS=/usr/share XDG_CONFIG_DIRS="$work/config"
    mkdir -p "$HOME/Documents" "$XDG_CONFIG_DIRS"
    echo "the user's own" >"$HOME/Documents/notes.txt"
    set_up_quake "$fake_game"
    before=$(snapshot)

    running=""
    for round in $(seq "$installs"); do
        if [ "$round" -gt 1 ] && [ -z "$running" ]; then
            # A window open while the install replaces the program under it.
            "$HOME/.local/bin/reelrun" --library >/dev/null 2>&1 &
            running=$!
            sleep 1
        fi
        (cd "$HOME" && sh "$tree/install.sh") >"$work/install.txt" 2>&1 ||
            fail "$name: install.sh: $(cat "$work/install.txt")"
    done
    [ -z "$running" ] || { kill "$running" 2>/dev/null; wait "$running" 2>/dev/null || true; }
    [ -x "$HOME/.local/bin/reelrun" ] || fail "$name: no ~/.local/bin/reelrun"
    [ -f "$data/reelrun/dem-cfg.txt" ] || fail "$name: the support files are not in $data/reelrun"
    desktop-file-validate "$data/applications/reelrun.desktop" || fail "$name: desktop-file-validate"

    # The user's desktop: the types and the default, with nothing of the package outside HOME.
    # GLib takes a relative XDG_DATA_HOME as it stands: it is asked of the folder install.sh used.
    export XDG_DATA_HOME="$data"
    files=$work/files
    rm -rf "$files"
    mkdir -p "$files"
    cp "$demos/quakeworld.qwd" "$files/match.qwd"
    cp "$demos/quake.dem" "$files/run.dem"
    expect_reelrun_type "$files/match.qwd" application/x-quakeworlddemo
    expect_reelrun_type "$files/run.dem" application/x-quakedemo
    [ -n "$data_home" ] && export XDG_DATA_HOME="$data_home" || unset XDG_DATA_HOME
    [ "$at_run" = unset ] && unset XDG_DATA_HOME

    # Opened as a file manager opens it: GLib reads the entry's command line and starts it.
    rm -f "$work/game.log"
    (cd "$HOME" && REELRUN_DISPATCH_DELAY_MS=0 REELRUN_FAKE_GAME_LOG="$work/game.log" \
        gio launch "$data/applications/reelrun.desktop" "$files/run.dem") >"$work/launch.txt" 2>&1 ||
        fail "$name: gio launch: $(cat "$work/launch.txt")"
    for _ in $(seq 200); do
        grep -q 'file: id1/dem_play.cfg' "$work/game.log" 2>/dev/null &&
            [ -z "$(find "$work/quake" -name 'tempdemo*')" ] && break
        sleep 0.1
    done
    grep -q 'file: id1/tempdemo.dem' "$work/game.log" 2>/dev/null ||
        fail "$name: the entry did not play the demo: $(cat "$work/launch.txt")"
    [ -z "$(find "$work/quake" -name 'tempdemo*')" ] || fail "$name: the staged demo stayed"
    # What the run kept for itself is the user's, not the install's.
    rm -rf "$HOME/.local/state"

    sh "$data/reelrun/uninstall.sh" >"$work/uninstall.txt" 2>&1 ||
        fail "$name: uninstall.sh: $(cat "$work/uninstall.txt")"
    expect_home_as_before "$name"
}

installs_plays_and_uninstalls "an ordinary home" home "" 1
installs_plays_and_uninstalls "installed twice" twice "" 2
installs_plays_and_uninstalls "XDG_DATA_HOME set" xdg "$work/xdg/data" 1
installs_plays_and_uninstalls "XDG_DATA_HOME relative" relative "data" 1
installs_plays_and_uninstalls "XDG_DATA_HOME set, not at run time" xdg-gone "$work/xdg-gone/data" 1 unset
installs_plays_and_uninstalls "a home with blanks" "h with space" "" 1
installs_plays_and_uninstalls "a home with &" "h&co" "" 1

# Without a tool it needs, install.sh says so and changes nothing.
export HOME="$work/no-tool"
unset XDG_DATA_HOME
mkdir -p "$HOME"
before=$(snapshot)
if PATH=$(path_without update-desktop-database) sh "$tree/install.sh" >"$work/install.txt" 2>&1; then
    fail "install.sh without update-desktop-database succeeded"
fi
grep -q update-desktop-database "$work/install.txt" || fail "install.sh did not name the tool: $(cat "$work/install.txt")"
expect_home_as_before "without a tool"

# Stopped half-way (the last tool fails), what it made is taken back.
export HOME="$work/half-way"
mkdir -p "$HOME"
before=$(snapshot)
failing=$(path_without update-desktop-database)
printf '#!/bin/sh\nexit 3\n' >"$failing/update-desktop-database"
chmod +x "$failing/update-desktop-database"
if PATH=$failing sh "$tree/install.sh" >"$work/install.txt" 2>&1; then fail "the failing tool did not stop install.sh"; fi
[ -x "$HOME/.local/bin/reelrun" ] || fail "install.sh stopped before it copied anything"
sh "$HOME/.local/share/reelrun/uninstall.sh" >"$work/uninstall.txt" 2>&1 ||
    fail "uninstall.sh after a stop: $(cat "$work/uninstall.txt")"
expect_home_as_before "stopped half-way"

[ "$failures" -eq 0 ] && echo "installed for one user, played, and removed without a trace, in every case"
exit "$failures"
