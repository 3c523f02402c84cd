#!/bin/sh
# Engines in real Flatpak sandboxes, by an unprivileged player: a runtime made of the files
# Debian's engines need (their libraries and Mesa's software renderer), and apps with Flathub's
# ids whose commands do what Flathub's wrappers do around Debian's QuakeSpasm, ezQuake and Yamagi
# Quake II (Q2PRO's around the stand-in, built with its home in the sandbox's /var/data), installed
# in the player's own Flatpak installation. With the game's data in a Steam library outside the
# sandboxes (Quake II's in a folder whose name holds a colon, which the grant escapes), a Quake,
# a QuakeWorld, a Quake II and a Q2PRO multi-view demo opened as the file
# manager opens them each play to their end and quit; nothing staged is left, a file of the
# player's under a staged name is back, the library is as it was, and a run killed half-way is
# put right by the next start.
#   flatpak_engines_test.sh DEB GAME_DATA FAKE_GAME
# Needs root (to become the player), flatpak and a display; 77 (skipped) without.
set -eu
deb=$1 game_data=$2 fake_game=$3
[ "$(id -u)" -eq 0 ] || { echo "needs root: the test becomes an unprivileged player" >&2; exit 77; }
[ -n "${DISPLAY:-}" ] || { echo "the engines need a display" >&2; exit 77; }
command -v flatpak >/dev/null || { echo "no flatpak here" >&2; exit 77; }
[ -f "$deb" ] || { echo "no package at $deb: build it with the linux preset's deb target" >&2; exit 1; }
started=$(date +%s)
. "$(dirname "$0")/checks.sh"
chmod 755 "$work"

player=reelrun-flatpak
home=$work/home
if id "$player" >/dev/null 2>&1; then usermod -d "$home" "$player"
else useradd --system --no-create-home --home-dir "$home" --shell /usr/sbin/nologin "$player"; fi
trap 'pkill -KILL -u "$player" 2>/dev/null || true; userdel "$player" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$home/.config/reelrun"

root=$work/root
dpkg -x "$deb" "$root"
update-mime-database "$root/usr/share/mime" 2>/dev/null
update-desktop-database "$root/usr/share/applications"

# ---- The runtime: the engines' libraries, those SDL and GL open by name, Mesa's software
# renderer, the loader, and a shell with what the wrappers use.
rt=$work/runtime
lib=/usr/lib/x86_64-linux-gnu
engines="/usr/games/quakespasm /usr/lib/games/ezquake/ezquake /usr/lib/yamagi-quake2/quake2
    /usr/lib/yamagi-quake2/ref_gl1.so /usr/lib/yamagi-quake2/ref_gl3.so
    /usr/lib/yamagi-quake2/baseq2/game.so $fake_game /bin/dash /bin/cp /bin/mkdir"
opened="libX11.so.6 libX11-xcb.so.1 libXext.so.6 libXcursor.so.1 libXi.so.6 libXfixes.so.3
    libXrandr.so.2 libXss.so.1 libXxf86vm.so.1 libxkbcommon.so.0 libGL.so.1 libGLX.so.0
    libGLX_mesa.so.0 libGLdispatch.so.0 libglapi.so.0 libEGL.so.1 libEGL_mesa.so.0 libgbm.so.1
    libOpenGL.so.0 dri/swrast_dri.so libopenal.so.1"
for file in $engines $(for name in $opened; do [ -e "$lib/$name" ] && echo "$lib/$name"; done); do
    ldd "$file" 2>/dev/null | awk '/=> \// {print $3}'
    echo "$file"
done | grep -E '^/.*\.so' | sort -u >"$work/libraries.txt"
mkdir -p "$rt$lib/dri" "$rt/usr/lib64" "$rt/usr/bin" "$rt/usr/share/glvnd/egl_vendor.d"
while read -r so; do
    case "$so" in
    $lib/dri/*) cp -L "$so" "$rt$lib/dri/" ;;
    *) cp -L "$so" "$rt$lib/" ;;
    esac
done <"$work/libraries.txt"
cp -L /lib64/ld-linux-x86-64.so.2 "$rt/usr/lib64/"
cp /bin/dash "$rt/usr/bin/sh"
cp /bin/cp /bin/mkdir "$rt/usr/bin/"
cp /usr/share/glvnd/egl_vendor.d/50_mesa.json "$rt/usr/share/glvnd/egl_vendor.d/"
printf '[Runtime]\nname=org.reelrun.TestRuntime\nruntime=org.reelrun.TestRuntime/x86_64/1\nsdk=org.reelrun.TestRuntime/x86_64/1\n' >"$rt/metadata"

# ---- The apps' files, each as its Flathub manifest lays it out (the sandbox's /app); build-init
# makes each app's files folder, and they go in after it, as a build puts them.
apps=$work/apps
wrapper() { printf '#!/bin/sh\n%s\n' "$2" >"$apps/$1/prepared/bin/wrapper"; chmod 755 "$apps/$1/prepared/bin/wrapper"; }
mkdir -p "$apps/qs/prepared/bin" "$apps/ez/prepared/bin" "$apps/ez/prepared/share" "$apps/yq2/prepared/bin" "$apps/q2pro/prepared/bin"
cp /usr/games/quakespasm "$apps/qs/prepared/bin/quakespasm"
wrapper qs 'exec /app/bin/quakespasm -basedir "$XDG_DATA_HOME" "$@"'
cp /usr/lib/games/ezquake/ezquake "$apps/ez/prepared/bin/ezquake-linux"
for folder in ezquake id1 qw; do mkdir -p "$apps/ez/prepared/share/$folder"; echo "the app's" >"$apps/ez/prepared/share/$folder/readme.txt"; done
wrapper ez 'ez=$HOME/.var/app/io.github.ezQuake/.ezquake
mkdir -p "$ez" && cp -r /app/share/ezquake /app/share/id1 /app/share/qw "$ez/"
exec /app/bin/ezquake-linux "$@" -basedir "$ez"'
cp -r /usr/lib/yamagi-quake2/quake2 /usr/lib/yamagi-quake2/ref_gl1.so /usr/lib/yamagi-quake2/ref_gl3.so \
    /usr/lib/yamagi-quake2/baseq2 "$apps/yq2/prepared/bin/"
wrapper yq2 'exec /app/bin/quake2 "$@"'
cp "$fake_game" "$apps/q2pro/prepared/bin/q2pro"
wrapper q2pro 'exec /app/bin/q2pro "$@"'
chown -R "$player" "$home" "$rt" "$apps"

# ---- Built, exported and installed by the player, into their own installation.
as_player() { runuser -u "$player" -- env -i HOME="$home" PATH=/usr/bin:/bin "$@"; }
repo=$work/repo
install -d -o "$player" "$repo"
as_player flatpak build-export --runtime --files=usr "$repo" "$rt" 1 >/dev/null
as_player flatpak build-update-repo "$repo" >/dev/null
as_player flatpak remote-add --user --no-gpg-verify reelrun-test "$repo"
as_player flatpak install --user -y --noninteractive reelrun-test org.reelrun.TestRuntime >/dev/null
build_app() {  # FOLDER APP_ID FINISH-ARGS...
    folder=$apps/$1 id=$2; shift 2
    as_player flatpak build-init "$folder" "$id" org.reelrun.TestRuntime org.reelrun.TestRuntime 1 >/dev/null
    as_player cp -r "$folder/prepared/." "$folder/files/"
    as_player flatpak build-finish "$folder" --command=wrapper --socket=x11 --share=ipc \
        --env=SDL_AUDIODRIVER=dummy "$@" >/dev/null
    as_player flatpak build-export "$repo" "$folder" >/dev/null
}
build_app qs net.sourceforge.quakespasm.Quakespasm
build_app ez io.github.ezQuake --persist=.ezquake
build_app yq2 org.yamagi.YamagiQ2 --persist=.yq2
# The stand-in is built with the sanitizers, whose leak check cannot stop the world inside the
# sandbox: it would fail the stand-in's every quit, which Reelrun reports as a game that failed.
build_app q2pro com.github.skullernet.q2pro --env=REELRUN_FAKE_Q2PRO_HOMEDIR=/var/data \
    --env=ASAN_OPTIONS=detect_leaks=0
as_player flatpak build-update-repo "$repo" >/dev/null
# Installing an app asks the parental controls on the system bus, which this machine does not run:
# flatpak's own test switch skips that question.
as_player FLATPAK_SYSTEM_HELPER_ON_SESSION=1 flatpak install --user -y --noninteractive reelrun-test \
    net.sourceforge.quakespasm.Quakespasm io.github.ezQuake org.yamagi.YamagiQ2 \
    com.github.skullernet.q2pro >/dev/null
built=$(date +%s)

# ---- The game's data in a Steam library of the player's, outside every sandbox. Quake's data is
# in packs only, as Steam's is: the demos' maps and models go into pak1.pak.
library=$work/steamapps/common
mkdir -p "$library/Quake/id1" "$library/Quake 2 Backup:2023" "$work/demos"
cp "$game_data/id1/pak0.pak" "$library/Quake/id1/"
python3 - "$game_data/id1" "$library/Quake/id1/pak1.pak" <<'PY'
import pathlib, struct, sys
folder, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
files = [p for p in sorted(folder.rglob("*")) if p.is_file() and p.name != "pak0.pak"]
body, entries, offset = b"", b"", 12
for p in files:
    data = p.read_bytes()
    entries += struct.pack("<56sii", p.relative_to(folder).as_posix().encode(), offset, len(data))
    body += data
    offset += len(data)
out.write_bytes(b"PACK" + struct.pack("<ii", offset, len(entries)) + body + entries)
PY
cp -r "$game_data/baseq2" "$library/Quake 2 Backup:2023/"
for demo in quake.dem quakeworld.qwd quake2.dm2 quake2.mvd2; do cp "$game_data/$demo" "$work/demos/"; done
chmod -R a+rX "$work/demos" "$work/steamapps"
chown -R "$player" "$work/steamapps" "$home"

settings() {  # QUAKE-II-APP
    printf '[Reelrun]\nQuake1=flatpak:user:net.sourceforge.quakespasm.Quakespasm\nQuake1-Data=%s\nQW-2.2=flatpak:user:io.github.ezQuake\nQW-2.2-Data=%s\nQuake2=flatpak:user:%s\nQuake2-Data=%s\n' \
        "$library/Quake" "$library/Quake" "$1" "$library/Quake 2 Backup:2023" >"$home/.config/reelrun/reelrun.ini"
    chown "$player" "$home/.config/reelrun/reelrun.ini"
}
listing() { (cd "$1" && find . -printf '%p %s %m %u\n' | sort) >"$2"; }
q2pro_log=$home/.var/app/com.github.skullernet.q2pro/cache/stand-in.log
open_as_player() {  # DEMO [ENV...]
    demo=$1; shift
    : >"$work/output.txt"
    runuser -u "$player" -- env -i HOME="$home" DISPLAY="$DISPLAY" PATH="$root/usr/bin:/usr/bin:/bin" \
        XDG_DATA_DIRS="$root/usr/share:/usr/share" XDG_CURRENT_DESKTOP=GNOME \
        REELRUN_FAKE_GAME_LOG="$q2pro_log" "$@" \
        xdg-open "$demo" >>"$work/output.txt" 2>&1 || fail "xdg-open $demo"
}
wait_for_the_end() {  # DEMO
    waited=0
    while pgrep -u "$player" >/dev/null && [ "$waited" -lt 90 ]; do sleep 1; waited=$((waited + 1)); done
    [ "$waited" -lt 90 ] || fail "$(basename "$1"): the game did not quit at the demo's end"
}
expect_text() { grep -qF "$2" "$1" || fail "$(basename "$1") lacks: $2"; }
expect_none_staged() {  # FOLDER
    left=$(find "$1" -name 'tempdemo*' -o -name '*_play.cfg' -o -name 'pak[0-9].pak' 2>/dev/null)
    [ -z "$left" ] || fail "left behind: $left"
}
sandbox=$home/.var/app

settings org.yamagi.YamagiQ2
listing "$library" "$work/library-before.txt"
# A script of the player's under the name Reelrun stages QuakeSpasm's in.
mkdir -p "$sandbox/net.sourceforge.quakespasm.Quakespasm/data/id1"
echo "the player's own" >"$sandbox/net.sourceforge.quakespasm.Quakespasm/data/id1/dem_play.cfg"
chown -R "$player" "$sandbox"

open_as_player "$work/demos/quake.dem"
wait_for_the_end quake.dem
expect_text "$work/output.txt" "quakespasm -basedir $sandbox/net.sourceforge.quakespasm.Quakespasm/data +exec dem_play.cfg"
expect_text "$work/output.txt" "Reelrun test demo: the end"
[ "$(cat "$sandbox/net.sourceforge.quakespasm.Quakespasm/data/id1/dem_play.cfg")" = "the player's own" ] ||
    fail "the player's own dem_play.cfg is not back"
rm "$sandbox/net.sourceforge.quakespasm.Quakespasm/data/id1/dem_play.cfg"
expect_none_staged "$sandbox/net.sourceforge.quakespasm.Quakespasm/data"

open_as_player "$work/demos/quakeworld.qwd"
wait_for_the_end quakeworld.qwd
expect_none_staged "$sandbox/io.github.ezQuake/.ezquake"

open_as_player "$work/demos/quake2.dm2"
wait_for_the_end quake2.dm2
expect_text "$work/output.txt" "Reelrun test demo: the end"
expect_none_staged "$sandbox/org.yamagi.YamagiQ2/.yq2"

settings com.github.skullernet.q2pro
open_as_player "$work/demos/quake2.mvd2"
wait_for_the_end quake2.mvd2
expect_text "$q2pro_log" "user file: baseq2/demos/tempdemo.mvd2 "
expect_text "$q2pro_log" "q2pro plays: home baseq2/demos/tempdemo.mvd2 (multi-view)"
expect_text "$q2pro_log" "q2pro at the end: quit"
expect_none_staged "$sandbox/com.github.skullernet.q2pro/data"

# A run killed while the game plays: the next start puts the sandbox's folder right.
rm -f "$q2pro_log"
open_as_player "$work/demos/quake2.mvd2" REELRUN_FAKE_GAME_UNTIL=/never
waited=0
until [ -f "$sandbox/com.github.skullernet.q2pro/data/baseq2/demos/tempdemo.mvd2" ] || [ "$waited" -ge 30 ]; do
    sleep 1; waited=$((waited + 1))
done
sleep 1
pkill -KILL -u "$player" || true
[ -f "$sandbox/com.github.skullernet.q2pro/data/baseq2/demos/tempdemo.mvd2" ] || fail "nothing was staged before the kill"
open_as_player "$work/demos/quake2.mvd2"
wait_for_the_end quake2.mvd2
expect_text "$q2pro_log" "q2pro at the end: quit"
expect_none_staged "$sandbox/com.github.skullernet.q2pro/data"

listing "$library" "$work/library-after.txt"
diff "$work/library-before.txt" "$work/library-after.txt" >&2 || fail "the library changed"

ended=$(date +%s)
echo "building the runtime and the apps took $((built - started)) s, playing $((ended - built)) s"
[ "$failures" -eq 0 ] && echo "each Flatpak engine plays its demo to the end from the player's library and leaves no trace"
exit "$failures"
