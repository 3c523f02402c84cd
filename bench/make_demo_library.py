#!/usr/bin/env python3
"""Writes a player's demo folders for the Reelrun Demos benchmark: COUNT demos of mixed kinds
(Quake, QuakeWorld and its multi-view demos, Quake II and Q2PRO's multi-view demos, some kept
compressed with gzip) in nested folders, a tenth of them in zip packs of a hundred, and a text
beside some, as downloads come.

    make_demo_library.py OUT [COUNT]
"""
import gzip
import pathlib
import random
import sys
import zipfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tools"))
sys.path.insert(0, str(ROOT / "tests" / "engines"))
import quake2_data  # noqa: E402
import quake_data  # noqa: E402

PLAYERS = ["Ranger", "Wizard", "Milton", "Rikoll", "Zero4", "Cooller", "Fiend", "Ogre"]
MAPS = ["e1m1", "e1m2", "e2m3", "dm3", "dm4", "dm6", "ztndm3", "aerowalk"]


def kinds():
    """One demo of each kind, on a few levels: (extension, bytes)."""
    made = []
    for level in MAPS[:4]:
        made.append((".dem", quake_data.demo(level, ["progs/player.mdl"], seconds=2)))
        made.append((".qwd", quake_data.quakeworld_demo(level, ["progs/player.mdl"], seconds=2)))
        made.append((".mvd", quake_data.multiview_demo(level, ["progs/player.mdl"], seconds=2)))
        made.append((".dm2", quake2_data.demo("", level, ["models/reelrun/tris.md2"], seconds=2)))
    for pair in [("Alpha", "Bravo"), ("Charlie", "Delta")]:
        made.append((".mvd2", quake2_data.multiview_demo("", [("q2dm1", "The Edge")], list(pair),
                                                          seconds=2)))
    return made


def main():
    out = pathlib.Path(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    chance = random.Random(2026)
    demos = kinds()
    packed = count // 10
    pack_size = 100
    written = 0
    # The packs: a season's matches, a hundred demos each.
    for pack in range(packed // pack_size):
        folder = out / "downloads" / ("season-%d" % pack)
        folder.mkdir(parents=True, exist_ok=True)
        with zipfile.ZipFile(folder / "matches.zip", "w", zipfile.ZIP_DEFLATED) as archive:
            archive.writestr("readme.txt", "gg")
            for n in range(pack_size):
                extension, data = chance.choice(demos)
                archive.writestr("demos/%s_%s_%04d%s" % (chance.choice(PLAYERS).lower(),
                                                          chance.choice(MAPS), n, extension), data)
        written += pack_size
    # The files: folders of folders, as game folders, mods and downloads nest them.
    number = 0
    while written < count:
        extension, data = chance.choice(demos)
        folder = out / ("games-%d" % (number % 7)) / ("mod-%d" % (number % 13)) / ("demos-%d" % (number % 11))
        folder.mkdir(parents=True, exist_ok=True)
        name = "%s_vs_%s_%05d%s" % (chance.choice(PLAYERS), chance.choice(PLAYERS), number, extension)
        if extension != ".mvd2" and number % 9 == 0:
            (folder / (name + ".gz")).write_bytes(gzip.compress(data, mtime=0))
        else:
            (folder / name).write_bytes(data)
        if number % 50 == 0:
            (folder / ("notes-%d.txt" % number)).write_text("gg\n")
        number += 1
        written += 1


if __name__ == "__main__":
    main()
