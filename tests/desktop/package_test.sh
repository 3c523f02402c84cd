#!/bin/sh
# The Debian package as a machine gets it: lintian finds no error; unpacked into a folder of its
# own (dpkg -x, nothing installed) it holds the program, its support files and the desktop's files;
# the program plays a demo from there with the settings in the user's folder; and the desktop,
# asked as a file manager asks GLib, takes each demo kind for Reelrun's type and opens it with
# reelrun.desktop, a QuakeWorld demo too where the system also knows *.qwd as QuarkXPress
# (shared-mime-info from 2024 on), while a .zip stays an archive that Reelrun is only offered for.
#   package_test.sh DEB DEMO_DIR FAKE_GAME
set -eu
deb=$1 demos=$2 fake_game=$3
. "$(dirname "$0")/checks.sh"

[ -f "$deb" ] || { echo "no package at $deb: build it with the linux preset's deb target" >&2; exit 1; }
lintian "$deb" >"$work/lintian.txt" 2>&1 || true
if grep -q '^E:' "$work/lintian.txt"; then fail "lintian: $(grep '^E:' "$work/lintian.txt")"; fi
dpkg-deb -f "$deb" Depends | grep -q 'zlib1g' || fail "Depends: $(dpkg-deb -f "$deb" Depends)"

root=$work/root
dpkg -x "$deb" "$root"
for file in usr/bin/reelrun usr/share/reelrun/dem-cfg.txt usr/share/reelrun/rr-file1.bak \
    usr/share/reelrun/data/rr0.dat usr/share/applications/reelrun.desktop \
    usr/share/applications/reelrun-options.desktop usr/share/applications/reelrun-demos.desktop \
    usr/share/mime/packages/reelrun.xml \
    usr/share/icons/hicolor/48x48/apps/reelrun.png usr/share/icons/hicolor/256x256/apps/reelrun.png \
    usr/share/man/man1/reelrun.1.gz usr/share/doc/reelrun/copyright; do
    [ -f "$root/$file" ] || fail "the package has no $file"
done
desktop-file-validate "$root/usr/share/applications/reelrun.desktop" \
    "$root/usr/share/applications/reelrun-options.desktop" \
    "$root/usr/share/applications/reelrun-demos.desktop" || fail "desktop-file-validate"

# The unpacked program plays a demo with the fake game set up in the user's settings.
export HOME="$work/home"
unset XDG_CONFIG_HOME XDG_STATE_HOME XDG_RUNTIME_DIR
set_up_quake "$fake_game"
expect_played "$root/usr/bin/reelrun" "$demos/quake.dem"

# The desktop's view, with the package's shared folder first and nothing of the user's own.
share=$root/usr/share
mkdir -p "$work/other/mime/packages"
cat >"$work/other/mime/packages/quarkxpress.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/vnd.quark.quarkxpress">
    <comment>QuarkXPress document</comment>
    <glob pattern="*.qwd"/>
    <magic priority="50"><match type="string" offset="4" value="XPR3"/></magic>
  </mime-type>
</mime-info>
XML
cp "$work/other/mime/packages/quarkxpress.xml" "$share/mime/packages/"
update-mime-database "$share/mime" 2>/dev/null
update-desktop-database "$share/applications"
export XDG_DATA_DIRS="$share:/usr/share"
export XDG_DATA_HOME="$work/user-data" XDG_CONFIG_HOME="$work/user-config" XDG_CONFIG_DIRS="$work/config"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CONFIG_DIRS"
# GLib leaves out a desktop entry whose program is not on the PATH.
export PATH="$root/usr/bin:$PATH"

files=$work/files
mkdir -p "$files"
while read -r from name type; do
    cp "$demos/$from" "$files/$name"
    expect_reelrun_type "$files/$name" "$type"
done <<LIST
quake.dem run.dem application/x-quakedemo
quakeworld.qwd match.qwd application/x-quakeworlddemo
quakeworld.mvd match.mvd application/x-multiviewdemo
quake2.dm2 demo1.dm2 application/x-quake2-demo
quake2.mvd2 final.mvd2 application/x-quake2-multiview-demo
quake2.cin intro.cin application/x-quake2-cinematic
e1m1-run.dz e1m1-run.dz application/x-dzip
quake.dem.gz run.dem.gz application/x-quakedemo-compressed
quakeworld.qwd.gz match.qwd.gz application/x-quakeworlddemo-compressed
quakeworld.mvd.gz match.mvd.gz application/x-multiviewdemo-compressed
quake2.dm2.gz demo1.dm2.gz application/x-quake2-demo-compressed
quake2.mvd2.gz final.mvd2.gz application/x-quake2-multiview-demo-compressed
LIST
printf 'XPR3XPR3 a document' >"$files/layout.qwd"
[ "$(type_of "$files/layout.qwd")" = application/vnd.quark.quarkxpress ] ||
    fail "layout.qwd: $(type_of "$files/layout.qwd")"
cp "$demos/quake-pack.zip" "$files/pack.zip"
[ "$(type_of "$files/pack.zip")" = application/zip ] || fail "pack.zip: $(type_of "$files/pack.zip")"
gio mime application/zip | sed -n '/Registered/,$p' | grep -q reelrun.desktop ||
    fail "Reelrun is not offered for a .zip"

[ "$failures" -eq 0 ] && echo "the package is lintian clean, plays from where it unpacks, and opens each demo kind"
exit "$failures"
