#!/usr/bin/env python3
"""Writes the Linux desktop's files for Reelrun into data/linux/: the desktop entries (the demos'
opener and the Options), the shared-mime-info package that defines the demo types, and the man
page. The types follow FTE's names where FTE has them; the others are Reelrun's own."""
import pathlib

DATA = pathlib.Path(__file__).resolve().parent.parent / "data" / "linux"

# Each demo type: its name, what it is, its globs, and the bytes at fixed places that tell it from
# other files of the same extension (each rule: offset, match type, value), all of which must hold.
TYPES = [
    ("application/x-quakedemo", "Quake demo", ["*.dem"], []),
    # A QuakeWorld demo opens with the server's first message: dem_read (1), its length, the
    # channel's two sequence numbers and svc_serverdata (11). shared-mime-info from 2024 on also
    # takes *.qwd for QuarkXPress, told by "XPR3" at offset 4: these rules win the tie.
    ("application/x-quakeworlddemo", "QuakeWorld demo", ["*.qwd"],
     [("4", "byte", "1"), ("17", "byte", "11")]),
    # A multi-view demo: a frame's time, its kind, its length, then svc_serverdata (11) and the
    # protocol, 28.
    ("application/x-multiviewdemo", "QuakeWorld multi-view demo", ["*.mvd"],
     [("6", "byte", "11"), ("7", "little32", "28")]),
    # A Quake II demo: a message's length, then svc_serverdata (12) and the protocol, 34.
    ("application/x-quake2-demo", "Quake II demo", ["*.dm2"],
     [("4", "byte", "12"), ("5", "little32", "34")]),
    # A Quake II multi-view demo (Q2PRO's): the magic "MVD2".
    ("application/x-quake2-multiview-demo", "Quake II multi-view demo", ["*.mvd2"],
     [("0", "string", "MVD2")]),
    ("application/x-quake2-cinematic", "Quake II cinematic", ["*.cin"], []),
    ("application/x-dzip", "DZip demo archive", ["*.dz"], [("0", "string", "DZ")]),
]
COMPRESSED = [
    ("application/x-quakedemo-compressed", "Quake demo (compressed)", "*.dem.gz"),
    ("application/x-quakeworlddemo-compressed", "QuakeWorld demo (compressed)", "*.qwd.gz"),
    ("application/x-multiviewdemo-compressed", "QuakeWorld multi-view demo (compressed)", "*.mvd.gz"),
    ("application/x-quake2-demo-compressed", "Quake II demo (compressed)", "*.dm2.gz"),
    ("application/x-quake2-multiview-demo-compressed", "Quake II multi-view demo (compressed)",
     "*.mvd2.gz"),
]
# Opened as a pack of demos, never made the type's program: "Open with" only.
ALSO_OPENS = ["application/zip"]


def mime_package():
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">']
    for name, comment, globs, rules in TYPES:
        lines.append(f'  <mime-type type="{name}">')
        lines.append(f'    <comment>{comment}</comment>')
        lines.append('    <generic-icon name="video-x-generic"/>')
        for glob in globs:
            lines.append(f'    <glob pattern="{glob}"/>')
        if rules:
            lines.append('    <magic priority="60">')
            indent = "      "
            for offset, kind, value in rules:
                lines.append(f'{indent}<match type="{kind}" offset="{offset}" value="{value}">')
                indent += "  "
            for _ in rules:
                indent = indent[:-2]
                lines.append(f'{indent}</match>')
            lines.append('    </magic>')
        lines.append('  </mime-type>')
    for name, comment, glob in COMPRESSED:
        lines.append(f'  <mime-type type="{name}">')
        lines.append(f'    <comment>{comment}</comment>')
        lines.append('    <sub-class-of type="application/gzip"/>')
        lines.append('    <generic-icon name="video-x-generic"/>')
        lines.append(f'    <glob pattern="{glob}"/>')
        lines.append('  </mime-type>')
    lines.append('</mime-info>')
    return "\n".join(lines) + "\n"


def opener_entry():
    types = [t[0] for t in TYPES] + [t[0] for t in COMPRESSED] + ALSO_OPENS
    return "\n".join([
        "[Desktop Entry]",
        "Type=Application",
        "Name=Reelrun",
        "GenericName=Game demo player",
        "Comment=Play a recorded game demo with the game that recorded it",
        # %F: a selection of several demos reaches one start, which plays them in turn.
        "Exec=reelrun %F",
        "Icon=reelrun",
        # The program names its windows' class after the entry that starts it this way.
        "StartupWMClass=reelrun",
        "Terminal=false",
        "Categories=Game;",
        "Keywords=Quake;QuakeWorld;Hexen;demo;replay;",
        "MimeType=" + ";".join(types) + ";",
        # Opened with demos only; the menu shows the Options.
        "NoDisplay=true",
    ]) + "\n"


def options_entry():
    return "\n".join([
        "[Desktop Entry]",
        "Type=Application",
        "Name=Reelrun Options",
        "GenericName=Game demo player settings",
        "Comment=Tell Reelrun where each game is, and what a game does at a demo's end",
        "Exec=reelrun",
        "Icon=reelrun",
        # The program names its windows' class after the entry that starts it this way.
        "StartupWMClass=reelrun-options",
        "Terminal=false",
        "Categories=Game;",
        "Keywords=Quake;QuakeWorld;Hexen;demo;replay;",
    ]) + "\n"


def demos_entry():
    return "\n".join([
        "[Desktop Entry]",
        "Type=Application",
        "Name=Reelrun Demos",
        "GenericName=Game demo library",
        "Comment=Every demo of your games and downloads in one list, found by map or player",
        "Exec=reelrun --library",
        "Icon=reelrun",
        # The program names its windows' class after the entry that starts it this way.
        "StartupWMClass=reelrun-demos",
        "Terminal=false",
        "Categories=Game;",
        "Keywords=Quake;QuakeWorld;Hexen;demo;replay;library;",
    ]) + "\n"


def man_page():
    return r""".TH REELRUN 1 "" "Reelrun" "User Commands"
.SH NAME
reelrun \- play a recorded game demo with the game that recorded it
.SH SYNOPSIS
.B reelrun
[\fB\-mod\fR] [\fIDEMO\fR...]
.br
.B reelrun \-\-library
.SH DESCRIPTION
.B reelrun
tells from a demo's bytes which game recorded it (Quake, QuakeWorld, Quake II, Hexen II,
HexenWorld or Sin), puts the demo and a script that plays it into the game's folder, starts the
game, waits for it to end and removes what it put there.
Demos compressed with gzip, and the demos in zip and DZip archives, are played too; an archive
of several demos lists them to choose from.
Several demos given together play one after the other.
A demo opened while another plays joins the row and plays in its turn.
.PP
Without a demo,
.B reelrun
opens its Options, where each game's program is set, with the folder that holds the game's data
when that is apart from the program (an engine in \fI/usr/games\fR playing
\fI/usr/share/games/quake\fR or a Steam library).
The engine is told where its data is with its own option; when the data's folder cannot be
written, the demo is staged in the engine's own folder in the home (\fI~/.quakespasm\fR,
\fI~/.darkplaces\fR, \fI~/.ezquake\fR, \fI~/.yq2\fR, \fI~/.q2pro\fR) and removed again when the game ends.
.PP
With
.BR \-\-library ,
.B reelrun
opens Reelrun Demos: every demo in the set-up games' folders, the engines' folders in the home,
the Downloads folder and the folders added in the window, a pack's demos one by one, with what
each shows.
A search narrows the list to the demos whose file, map, title, players or folder hold every word
typed; the selected demos play one after the other.
.SH OPTIONS
.TP
.B \-mod
Ask for a mod folder first, and play the demos of Quake and Hexen II in it.
.TP
.B \-\-library
Open Reelrun Demos.
.SH FILES
.TP
.I $XDG_CONFIG_HOME/reelrun/reelrun.ini
The games' programs, their data folders and what a game does at a demo's end
(\fI~/.config/reelrun/reelrun.ini\fR when \fBXDG_CONFIG_HOME\fR is not set).
A program with a \fIreelrun.ini\fR beside it keeps its settings and its journal there instead.
.TP
.I $XDG_CONFIG_HOME/reelrun/mods.ini
The mod folders chosen before.
.TP
.I $XDG_STATE_HOME/reelrun/journal/
What a run has put into a game's folder, so that the next start removes it when a run was cut
off (\fI~/.local/state/reelrun\fR when \fBXDG_STATE_HOME\fR is not set).
.TP
.I $XDG_CACHE_HOME/reelrun/
What Reelrun Demos read of each demo, and the demos played to their end
(\fI~/.cache/reelrun\fR when \fBXDG_CACHE_HOME\fR is not set).
.TP
.I /usr/share/reelrun/
The playback scripts and the other files Reelrun puts into a game's folder while it plays.
.SH EXIT STATUS
0 when the demos played or nothing was chosen; 1 after a message that reports a problem.
"""


def main():
    DATA.mkdir(parents=True, exist_ok=True)
    (DATA / "reelrun.xml").write_text(mime_package())
    (DATA / "reelrun.desktop").write_text(opener_entry())
    (DATA / "reelrun-options.desktop").write_text(options_entry())
    (DATA / "reelrun-demos.desktop").write_text(demos_entry())
    (DATA / "reelrun.1").write_text(man_page())


if __name__ == "__main__":
    main()
