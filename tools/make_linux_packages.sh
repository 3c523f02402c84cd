#!/bin/sh
# Lays out the Linux program as installed and packs it twice: the Debian package (dpkg-deb), and
# a tarball for a per-user install where there is no apt, with install.sh and uninstall.sh:
#   make_linux_packages.sh PROGRAM SUPPORT_DIR DESKTOP_DIR VERSION MAINTAINER HOME_PAGE OUT_DIR
# PROGRAM goes to /usr/bin/reelrun, the support files beside it in SUPPORT_DIR to
# /usr/share/reelrun, DESKTOP_DIR's desktop entries, MIME package, icons and man page where the
# desktop looks for them. The package's dependencies are the shared libraries the program links,
# as dpkg-shlibdeps names their packages.
set -eu
program=$1 support=$2 desktop=$3 version=$4 maintainer=$5 home_page=$6 out=$7
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
umask 022

install -D -m 0755 "$program" "$root/usr/bin/reelrun"
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$root/usr/bin/reelrun"
mkdir -p "$root/usr/share/reelrun"
(cd "$support" && find . -type f ! -name reelrun ! -name reelrun.ini ! -path './journal/*' |
    while read -r file; do install -D -m 0644 "$file" "$root/usr/share/reelrun/$file"; done)
install -D -m 0644 "$desktop/reelrun.desktop" "$root/usr/share/applications/reelrun.desktop"
install -D -m 0644 "$desktop/reelrun-options.desktop" "$root/usr/share/applications/reelrun-options.desktop"
install -D -m 0644 "$desktop/reelrun-demos.desktop" "$root/usr/share/applications/reelrun-demos.desktop"
install -D -m 0644 "$desktop/reelrun.xml" "$root/usr/share/mime/packages/reelrun.xml"
for icon in "$desktop"/icons/reelrun-*.png; do
    size=$(basename "$icon" .png | sed 's/reelrun-//')
    install -D -m 0644 "$icon" "$root/usr/share/icons/hicolor/${size}x${size}/apps/reelrun.png"
done
install -d "$root/usr/share/man/man1"
gzip -9n <"$desktop/reelrun.1" >"$root/usr/share/man/man1/reelrun.1.gz"

doc=$root/usr/share/doc/reelrun
install -d "$doc"
cat >"$doc/copyright" <<COPYRIGHT
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: reelrun
Source: $home_page

Files: *
Copyright: 2026 Reelrun's authors
License: reelrun
 Reelrun is distributed by its authors with this package; see $home_page.
COPYRIGHT
date=$(date -R -d "@${SOURCE_DATE_EPOCH:-$(date +%s)}")
printf 'reelrun (%s) unstable; urgency=medium\n\n  * Release %s.\n\n -- %s  %s\n' \
    "$version" "$version" "$maintainer" "$date" | gzip -9n >"$doc/changelog.gz"

# dpkg-shlibdeps reads a package's control file from debian/ in the folder it runs in.
mkdir -p "$work/debian"
printf 'Source: reelrun\n\nPackage: reelrun\nArchitecture: any\n' >"$work/debian/control"
depends=$(cd "$work" && dpkg-shlibdeps -O -e root/usr/bin/reelrun 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
installed_size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
mkdir -p "$root/DEBIAN"
cat >"$root/DEBIAN/control" <<CONTROL
Package: reelrun
Version: $version
Architecture: $(dpkg --print-architecture)
Maintainer: $maintainer
Installed-Size: $installed_size
Depends: $depends
Recommends: quakespasm | darkplaces | ezquake | yamagi-quake2
Section: video
Priority: optional
Homepage: $home_page
Description: plays a recorded game demo with the game that recorded it
 Reelrun tells from a demo's bytes which game recorded it (Quake, QuakeWorld,
 Quake II, Hexen II, HexenWorld or Sin), puts the demo and a script that plays
 it into the game's folder, starts the game, waits for it to end and removes
 what it put there. It opens compressed demos and the demos in zip and DZip
 archives, plays several demos in a row, and makes the file manager open each
 demo with the right game.
CONTROL
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

mkdir -p "$out"
deb=$out/reelrun_${version}_$(dpkg --print-architecture).deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb"

# The same files under one folder, and the scripts that put them into a home folder.
tree=$work/reelrun-$version
mkdir -p "$tree"
cp -a "$root/usr/bin" "$root/usr/share" "$tree/"
install -m 0755 "$(dirname "$0")/user_install/install.sh" "$(dirname "$0")/user_install/uninstall.sh" "$tree/"
tarball=$out/reelrun-$version-linux-$(uname -m).tar.gz
tar -C "$work" --owner=0 --group=0 --sort=name -czf "$tarball" "reelrun-$version"
echo "$tarball"
