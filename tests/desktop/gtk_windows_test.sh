#!/bin/sh
# The packaged program's GTK windows on the virtual display, driven from outside with xdotool as a
# player would: the splash and a message; Options, whose Find games fills the locations from a
# machine laid out in a temporary home (engines in ~/.local/bin, Quake in a Steam library, Quake
# II's data in Yamagi's own folder) and whose OK saves them; and the demo chooser of a pack,
# where Down and Enter play the second demo and Shift+Down and Enter both; Reelrun Demos, where a search and Enter play the
# demo it finds. With PICTURES set, pictures of Options, the chooser, the offer of a found game
# and Reelrun Demos go there (tools/make_linux_pictures.sh).
#   gtk_windows_test.sh DEB GAME_DATA FAKE_GAME
set -eu
deb=$1 game_data=$2 fake_game=$3
[ -n "${DISPLAY:-}" ] || { echo "the windows need a display" >&2; exit 77; }
[ -f "$deb" ] || { echo "no package at $deb: build it with the linux preset's deb target" >&2; exit 1; }
. "$(dirname "$0")/checks.sh"

root=$work/root
dpkg -x "$deb" "$root"
program=$root/usr/bin/reelrun
export HOME="$work/home"
unset XDG_CONFIG_HOME XDG_STATE_HOME XDG_RUNTIME_DIR
mkdir -p "$HOME"
settings=$HOME/.config/reelrun/reelrun.ini

# ARGUMENTS: the program starts in the background, its output in $work/output.txt.
start() {
    rm -f "$work/status"
    (
        status=0
        REELRUN_FAKE_GAME_LOG="$work/game.log" "$program" "$@" >"$work/output.txt" 2>&1 || status=$?
        echo "$status" >"$work/status"
    ) &
}
# The program's exit status once it ended (within SECONDS, 30 by default), or "running".
ended() {  # [SECONDS]
    for _ in $(seq $((${1:-30} * 10))); do
        [ -s "$work/status" ] && { cat "$work/status"; return; }
        sleep 0.1
    done
    pkill -f "$program" || true
    echo running
}
# NAME [GEOMETRY]: the newest shown window of that name (and with a line of xdotool's geometry
# such as HEIGHT=127), waited for up to 10 s.
window() {
    for _ in $(seq 100); do
        for id in $(xdotool search --onlyvisible --name "$1" 2>/dev/null | sort -rn); do
            if [ -z "${2:-}" ] || xdotool getwindowgeometry --shell "$id" | grep -qx "$2"; then
                echo "$id"; return 0
            fi
        done
        sleep 0.1
    done
    return 1
}
# TEXT: the message box that says it (on standard error too), once it shows.
message() {
    for _ in $(seq 100); do grep -qF "$1" "$work/output.txt" && break; sleep 0.1; done
    said "$1"
    sleep 0.5
    for _ in $(seq 50); do
        for id in $(xdotool search --onlyvisible --name '^Reelrun$' 2>/dev/null | sort -rn); do
            xdotool getwindowgeometry --shell "$id" | grep -qx 'HEIGHT=127' || { echo "$id"; return 0; }
        done
        sleep 0.1
    done
    return 1
}
# WINDOW KEY...: keys typed into the window.
keys() { w=$1; shift; xdotool windowfocus --sync "$w" key --clearmodifiers "$@"; }
# WINDOW X Y: a click at a place of a form's table (pixels at 96 dpi, which GTK's forms scale by
# 1.35), from the window's top left.
click() {
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool mousemove --sync $((X + $2 * 135 / 100)) $((Y + $3 * 135 / 100)) click 1
}
# WINDOW ENTRY: the window's class (both its parts) names the desktop entry that starts the
# program this way, as that entry's StartupWMClass says, so that a dock matches the two.
of_entry() {
    xprop -id "$1" WM_CLASS | grep -qx "WM_CLASS(STRING) = \"$2\", \"$2\"" ||
        fail "the window is not of $2: $(xprop -id "$1" WM_CLASS)"
    grep -qx "StartupWMClass=$2" "$root/usr/share/applications/$2.desktop" ||
        fail "$2.desktop has no StartupWMClass=$2"
}
# WINDOW OWNER: the desktop places the window over its owner.
owned_by() {
    xprop -id "$1" WM_TRANSIENT_FOR | grep -q "window id # $(printf '0x%x' "$2")\$" ||
        fail "the window is not owned by $2: $(xprop -id "$1" WM_TRANSIENT_FOR)"
}
said() { grep -qF "$1" "$work/output.txt" || fail "not said: $1 ($(cat "$work/output.txt"))"; }
picture() { [ -z "${PICTURES:-}" ] || import -window root -crop "$2" "$PICTURES/$1"; }

# The splash, then a message: a demo of a game that is not set up, with nothing to find.
cp "$game_data/quake.dem" "$work/run.dem"
start "$work/run.dem"
window '^Reelrun$' HEIGHT=127 >/dev/null || fail "no splash window"
box=$(message "You have not set up reelrun for demos of this type. Please run 'Reelrun Options' from your desktop's applications menu.") || fail "no message box"
keys "$box" Return
[ "$(ended)" = 1 ] || fail "the not-set-up message did not end the program with 1"

# The player's machine: engines of their own, Quake in their Steam library, Quake II's data in
# Yamagi's own folder.
library=$HOME/.local/share/Steam/steamapps/common/Quake
mkdir -p "$HOME/.local/bin" "$library/id1" "$HOME/.yq2/baseq2"
printf 'PACK game data' >"$library/id1/pak0.pak"
cp "$fake_game" "$HOME/.local/bin/quakespasm"
cp "$fake_game" "$HOME/.local/bin/yquake2"

# Options: Find games, then OK.
start
options=$(window '^Reelrun Options') || fail "no Options window"
click "$options" 48 409  # Find games
found=$(message "Quake: $library, played by $HOME/.local/bin/quakespasm") || fail "no report"
of_entry "$options" reelrun-options
owned_by "$found" "$options"
said "Quake II: $HOME/.yq2, played by $HOME/.local/bin/yquake2"
keys "$found" Return
sleep 0.5
picture linux-options.png 704x574+0+0
click "$options" 488 409  # OK, at the right in GTK's order (About, Cancel, OK)
[ "$(ended)" = 0 ] || fail "OK did not end the program"
saved() { tr -d '\r' <"$settings" | grep -qx "$1" || fail "not saved: $1 ($(cat "$settings"))"; }
saved "Quake1=$HOME/.local/bin/quakespasm"
saved "Quake1-Data=$library"
saved "Quake2=$HOME/.local/bin/yquake2"
saved "Quake2-Data=$HOME/.yq2"

# The About box from Options, on the light theme and on the dark one: its home page link keeps
# its colour (blue, with more blue than red or green) and reads on the window's background at a
# contrast of 4.5 at least, as text should; the box is as high as its table says.
for theme in Adwaita Adwaita:dark; do
    export GTK_THEME=$theme
    start
    options=$(window '^Reelrun Options') || fail "no Options window ($theme)"
    click "$options" 376 409  # About
    about=$(window '^About Reelrun$') || fail "no About box ($theme)"
    eval "$(xdotool getwindowgeometry --shell "$about")"
    # The link's place in the form's table, scaled by 1.35, looked at until the box is drawn.
    readable=no
    for _ in $(seq 40); do
        import -window root -crop "222x19+$((X + 119))+$((Y + 184))" -depth 8 txt:- >"$work/link.txt"
        python3 - "$work/link.txt" <<'PY' && { readable=yes; break; }
import collections, re, sys
pixels = [tuple(int(part, 16) for part in (m[0:2], m[2:4], m[4:6]))
          for m in re.findall(r"#([0-9A-Fa-f]{6})", open(sys.argv[1]).read())]
def luminance(rgb):
    def linear(c):
        c /= 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b
background = collections.Counter(pixels).most_common(1)[0][0]
ink = max(pixels, key=lambda p: sum((a - b) ** 2 for a, b in zip(p, background)))
light, dark = sorted((luminance(background), luminance(ink)), reverse=True)
contrast = (light + 0.05) / (dark + 0.05)
open(sys.argv[1].replace(".txt", ".contrast"), "w").write(
    "background %s, link %s, contrast %.1f" % (background, ink, contrast))
sys.exit(0 if contrast >= 4.5 and ink[2] > max(ink[0], ink[1]) else 1)
PY
        sleep 0.25
    done
    [ "$readable" = yes ] || fail "the link on $theme: $(cat "$work/link.contrast")"
    # The box keeps the height of its table (wrapped texts once made it grow to theirs).
    [ "$HEIGHT" = 336 ] || fail "the About box is $HEIGHT high on $theme, not 336"
    keys "$about" Return
    keys "$options" Escape
    [ "$(ended)" = 0 ] || fail "Cancel did not end the program ($theme)"
done
unset GTK_THEME

# The chooser of a pack of two demos: Down, then Enter, plays the second in the list.
python3 - "$game_data" "$work/pack.zip" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[2], "w") as pack:
    pack.write(sys.argv[1] + "/quake.dem", "first.dem")
    pack.write(sys.argv[1] + "/quake-recording.dem", "second.dem")
PY
start "$work/pack.zip"
chooser=$(window '^Choose a demo$') || fail "no demo chooser"
of_entry "$chooser" reelrun
sleep 1
picture linux-choose-demo.png 756x335+0+0
keys "$chooser" Down Return
[ "$(ended)" = 0 ] || fail "the chosen demo did not play: $(cat "$work/output.txt")"
size=$(wc -c <"$game_data/quake-recording.dem")
grep -q "file: id1/tempdemo.dem $size " "$work/game.log" || fail "not the second demo: $(cat "$work/game.log")"
# Shift+Down selects both; Enter plays both, one after the other.
rm -f "$work/game.log"
start "$work/pack.zip"
chooser=$(window '^Choose a demo$') || fail "no demo chooser"
sleep 1
keys "$chooser" shift+Down Return
[ "$(ended 60)" = 0 ] || fail "the chosen demos did not play: $(cat "$work/output.txt")"
[ "$(grep -c "file: id1/tempdemo.dem" "$work/game.log")" = 2 ] ||
    fail "Enter did not play both selected demos: $(cat "$work/game.log")"

# Reelrun Demos: the demos of Downloads (and of the game's folders) in one resizable window; a
# search typed into it (after Ctrl+F, and on from the list) narrows the list to the one demo of
# its map's title, and Enter plays it; a play list made beside it; the view by folder.
mkdir -p "$HOME/Downloads/matches"
cp "$game_data/quake.dem" "$HOME/Downloads/alpha.dem"
cp "$game_data/quake-recording.dem" "$HOME/Downloads/matches/beta.dem"
cp "$game_data/quake-action.dem" "$HOME/Downloads/matches/gamma.dem"
rm -f "$work/game.log"
start --library
demos=$(window '^Reelrun Demos$') || fail "no Reelrun Demos window"
of_entry "$demos" reelrun-demos
sleep 2
# Ctrl+F goes to the search box from the list; what is typed in the list goes on there.
click "$demos" 100 70  # a row of the list
keys "$demos" ctrl+f
xdotool type --delay 50 "reelrun "
sleep 0.5
click "$demos" 110 70  # the first row of the list (elsewhere: the pointer must move)
xdotool type --delay 50 "ACTION"
sleep 1
click "$demos" 120 70  # the first row of the list
keys "$demos" Return
size=$(wc -c <"$game_data/quake-action.dem")
for _ in $(seq 150); do grep -q "file: id1/tempdemo.dem $size " "$work/game.log" 2>/dev/null && break; sleep 0.2; done
grep -q "file: id1/tempdemo.dem $size " "$work/game.log" 2>/dev/null ||
    fail "the demo found by its title did not play: $(cat "$work/game.log" "$work/output.txt" 2>&1)"
grep -c "file: id1/tempdemo.dem" "$work/game.log" | grep -qx 1 || fail "more than the one demo played"
[ -s "$HOME/.cache/reelrun/demo-list.cache" ] || fail "no cache of the list in ~/.cache/reelrun"
[ ! -s "$work/status" ] || fail "the window did not stay after the demo"
# The start that played it has ended, and is reaped.
window_pid=$(pgrep -f -- "$program --library" | head -n 1)
for _ in $(seq 50); do [ -z "$(ps --ppid "$window_pid" -o pid= 2>/dev/null)" ] && break; sleep 0.2; done
[ -z "$(ps --ppid "$window_pid" -o pid= 2>/dev/null)" ] ||
    fail "the start that played left a child behind: $(ps --ppid "$window_pid" -o pid=,stat=,args=)"
# A play list: the three demos added, the first moved down with Ctrl+Down, the last dragged to
# the top, looped; kept in the settings folder as it was made.
lists=$HOME/.config/reelrun/play-lists
entries() { grep '^D' "$lists" | sed 's|.*/||' | tr '\n' ' '; }
click "$demos" 90 20  # the search box
keys "$demos" ctrl+a BackSpace
sleep 1
click "$demos" 100 64  # the first row
keys "$demos" shift+Down shift+Down
click "$demos" 700 407  # Add to list
sleep 0.5
[ "$(entries)" = "alpha.dem beta.dem gamma.dem " ] || fail "the play list is not the three demos: $(cat "$lists" 2>&1)"
click "$demos" 760 64  # its first entry
keys "$demos" ctrl+Down
sleep 0.5
[ "$(entries)" = "beta.dem alpha.dem gamma.dem " ] || fail "Ctrl+Down did not move the entry down: $(entries)"
click "$demos" 765 93  # its third entry
sleep 1  # not a double-click
eval "$(xdotool getwindowgeometry --shell "$demos")"
xdotool mousedown 1
for y in 88 82 76 70 64 60; do xdotool mousemove $((X + 767 * 135 / 100)) $((Y + y * 135 / 100)); sleep 0.05; done
xdotool mouseup 1
sleep 0.5
[ "$(entries)" = "gamma.dem beta.dem alpha.dem " ] || fail "the drag did not move the entry to the top: $(entries)"
click "$demos" 667 436  # Loop
sleep 0.5
grep -qx "$(printf 'L\t1\tPlay list')" "$lists" || fail "the list does not loop: $(cat "$lists")"
# By folder: the folder of two demos is a row of its own, and Play plays both.
click "$demos" 440 22  # the view
sleep 0.5
keys "$demos" Down Return
sleep 1
picture linux-demos.png 1280x702+0+0
click "$demos" 105 79  # the second row: the folder "matches"
click "$demos" 50 495  # Play
beta=$(wc -c <"$game_data/quake-recording.dem")
for _ in $(seq 150); do grep -q "file: id1/tempdemo.dem $beta " "$work/game.log" 2>/dev/null && break; sleep 0.2; done
grep -q "file: id1/tempdemo.dem $beta " "$work/game.log" || fail "the folder's first demo did not play: $(cat "$work/game.log")"
for _ in $(seq 150); do [ "$(grep -c "file: id1/tempdemo.dem $size " "$work/game.log")" = 2 ] && break; sleep 0.2; done
[ "$(grep -c "file: id1/tempdemo.dem $size " "$work/game.log")" = 2 ] ||
    fail "the folder's second demo did not play after the first: $(cat "$work/game.log")"
# Options opened from the list, and the About box opened from Options, each over the window it
# was opened from.
click "$demos" 880 495  # Options
options=$(window '^Reelrun Options') || fail "no Options window from Reelrun Demos"
owned_by "$options" "$demos"
click "$options" 376 409  # About
about=$(window '^About Reelrun$') || fail "no About box from the list's Options"
owned_by "$about" "$options"
pkill -f "$program" || true
ended >/dev/null

# The offer of a found game, for the pictures only.
if [ -n "${PICTURES:-}" ]; then
    rm "$settings"
    start "$work/run.dem"
    offer=$(message "Reelrun found Quake in $library")
    picture linux-found-game.png 525x90+0+0
    keys "$offer" Escape
    box=$(message "You have not set up reelrun") && keys "$box" Return
    ended >/dev/null
fi

# A message naming a long path fits the screen, and a name that is not UTF-8 shows as the
# desktop shows it, without the toolkit's complaint.
long=$work/$(printf 'a%.0s' $(seq 250))/$(printf 'b%.0s' $(seq 240))$(printf '\351').dem
start "$long"
box=$(message "Reelrun cannot find the demo") || fail "no message for the long path"
eval "$(xdotool getwindowgeometry --shell "$box")"
[ "$WIDTH" -le 1280 ] || fail "the message is $WIDTH pixels wide"
keys "$box" Return
ended >/dev/null
! grep -q "Invalid UTF-8" "$work/output.txt" || fail "the toolkit took the name for text: $(grep "Invalid UTF-8" "$work/output.txt")"

[ "$failures" -eq 0 ] && echo "the splash, a message, Options with Find games and the chooser work as a player drives them"
exit "$failures"
