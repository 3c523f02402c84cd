#!/usr/bin/env python3
"""Writes the fuzz targets' seed inputs, taken from the tests' fixtures, into OUT/<target>/.

    make_seeds.py OUT
"""
import gzip
import pathlib
import random
import struct
import sys
import zlib

DZIP_FIXTURES = pathlib.Path(__file__).resolve().parent.parent / "fixtures" / "dzip"

FINAL_FRAME = b"\x00\x00\x80\x3f\x01\x0f\x00\x00\x00\xff\xff\xff\xff\x02EndOfDemo\x00"


def q2_demo(field, rest):
    return b"\x40\0\0\0\x0c\x22\0\0\0\x01\0\0\0\x01" + field + rest


# The start of a multi-view demo: a frame to all holding the server data of protocol 28, after an
# FTE extension header.
MVD_START = (b"\0\x06" + struct.pack("<i", 17) + b"\x0b" + b"FTEX" + struct.pack("<iii", 0, 28, 1) +
             b"qw\0")


# A Quake II multi-view demo (Q2PRO's): the magic; a level's server data (protocol 37, version
# 2010), the world model's and a player's configstrings, their end and the baseline frame; two
# frames, a player's configstring before the second; the zero length that ends it.
def mvd2_message(data):
    return struct.pack("<H", len(data)) + data


MVD2_DEMO = (b"MVD2" + mvd2_message(
    b"\x04" + struct.pack("<iHi", 37, 2010, 1) + b"opentdm\0" + struct.pack("<h", -1) +
    struct.pack("<h", 33) + b"maps/q2dm1.bsp\0" + struct.pack("<h", 1312) + b"Alpha\\male\0" +
    struct.pack("<H", 2080) + b"\0\xff\0\0") + mvd2_message(b"\x06\0\xff\0\0") +
    mvd2_message(b"\x05" + struct.pack("<h", 1313) + b"Bravo\\female\0" + b"\x06\0\xff\0\0") +
    b"\0\0")


def gz(data):
    return gzip.compress(data, mtime=0)


VARYING = random.Random(7)  # the same bytes in every run


def dzip_stored(files):
    """A DZip 3 archive of (name, bytes) files stored as they are (DZip's type 8)."""
    data, directory = b"", b""
    for name, file in files:
        name = name + b"\0"
        directory += struct.pack("<IIIHHIIII", 12 + len(data), len(file), len(file), len(name), 0,
                                 zlib.crc32(file) ^ 0xFFFFFFFF, 8, 0, len(file)) + name
        data += file
    return b"DZ\x03\x00" + struct.pack("<II", 12 + len(data), len(files)) + data + directory


def zip_archive(members, zip64=False):
    """A zip archive of (name, bytes, deflate, streamed) members, written with Python's zipfile;
    `zip64` forces the zip64 extra fields."""
    import io
    import zipfile
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as archive:
        for name, data, deflate, descriptor in members:
            info = zipfile.ZipInfo(name, date_time=(1996, 6, 22, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED if deflate else zipfile.ZIP_STORED
            if descriptor:
                with archive.open(info, "w", force_zip64=zip64) as member:
                    member.write(data)
            else:
                if zip64:
                    with archive.open(info, "w", force_zip64=True) as member:
                        member.write(data)
                else:
                    archive.writestr(info, data)
    return out.getvalue()


SEEDS = {
    "fuzz_detect": [
        b"progs/", b"models/", b"x" * 99 + b"models/" + b"progs/",
        q2_demo(b"ctf\0", b"world/"), q2_demo(b"\0", b"sprites/"), b"environment/ models/weapons",
        b"models/items models/objects", b"/" * 64,
        # The first byte picks the name: its low three bits the extension (0 ".dem", 1 ".qwd",
        # 2 ".dm2", 3 ".mvd", 4 ".mvd2"), 8 the compressed form.
        b"\x03" + MVD_START, b"\x0b" + gz(MVD_START), b"\x08" + gz(b"x" * 99 + b"progs/"),
        b"\x0a" + gz(q2_demo(b"\0", b"world/")), b"\x09" + gz(b"models/") + gz(b"progs/"),
        b"\x04" + MVD2_DEMO, b"\x0c" + gz(MVD2_DEMO),
    ],
    "fuzz_quakeworld_demo": [
        b"progs/\\*version\\2.20\\" + b"q" * 16 + FINAL_FRAME, FINAL_FRAME,
        b"\\*version\\2.10\\\r\\*version\\2.21\\", b"abc\\*version", b"**version\\2.20\\",
        b"\\*version\\2.20\n\\\r\n",
    ],
    "fuzz_recorded_game_dir": [
        q2_demo(b"\0ctf\0xxxxx", b""), q2_demo(b"x\0yyyyyyyy", b""), q2_demo(b"12345678\0", b""),
        q2_demo(b"123456789", b""), b"short",
    ],
    "fuzz_ini": [
        b"[Reelrun]\r\nQuake1=C:\\Quake\\quake.exe\r\nQW-2.2=\"C:\\QW\\qwcl.exe\"\r\n",
        b"[Quake]\nModDir1=ctf\nModDir3=rogue\n", b"[reelrun]\n  quake1 = x ; y\n[Other]\nSin=z\n",
        b"Quake1=before any section\n[Reelrun\n",
    ],
    "fuzz_command_line": [
        b"", b"-mod", b"-mod ", b"-mod C:\\demos\\a.dem", b"\"C:\\my demos\\a.dem\"",
        b"C:\\Quake\\id1\\TEMPDEMO.DEM", b"-modX\"C:\\a.qwd\"", b"\"",
    ],
    # The first byte picks the reader: 0 the cache, 1 the watched demos.
    "fuzz_list_files": [
        b"\x00reelrun demo list 3\nE\t0\n",
        b"\x00reelrun demo list 3\nF\t1234\t1700000000\t/home/player/demos/a\\tb.dem\n"
        b"D\t-1\t65500\t1234\ta.dem\tQuake\te1m1 (the Slipgate Complex)\tRanger\t1:05\tRanger\n"
        b"F\t99\t-5\tC:\\Users\\Anna\\Downloads\\pack.zip\n"
        b"D\t0\t1199000\t4000000\tone\\n.dem\tQuakeWorld\tdm3\tWizard and Ranger\t19:59\tWizard\n"
        b"D\t1\t-1000\t0\ttwo.dm2\tcannot be read: damaged\t\t\t\t\nE\t2\n",
        b"\x01reelrun watched demos 1\n/home/player/demos/a.dem\t-1\t1234\t1700000000\n"
        b"c:\\users\\anna\\downloads\\pack.zip\t3\t99\t-5\n",
    ],
    # The first byte picks the reader: 0 the play lists, 1 where they got to, 2 the list handed
    # to the start that plays it.
    "fuzz_play_lists": [
        b"\x00reelrun play lists 1\nL\t1\tEvening\tlate\nD\t-1\t/home/player/demos/a.dem\n"
        b"D\t3\tC:\\Users\\Anna\\Downloads\\pack.zip\nL\t0\tEmpty\n",
        b"\x01reelrun play list places 1\n2\tEvening\tlate\n0\tMarathon\n",
        b"\x02reelrun play list 2\nctf\n1\t1\tEvening\n-1\n/home/player/demos/a.dem\x00"
        b"4\nC:\\Downloads\\pack.zip\x00",
        b"\x02ctf\n-1\n/home/player/demos/a.dem\x00",
    ],
    "fuzz_journal": [
        b"reelrun journal 1\n",
        b"reelrun journal 1\ncreated\t1234\tfedcba9876543210\tC:\\Games\\Hexen II\\data1\\hexen.rc\n"
        b"renamed\tC:\\Games\\Hexen II\\data1\\hexen.bak\tC:\\Games\\Hexen II\\data1\\hexen.rc\n",
        b"reelrun journal 1\ncreated\t1\tff\tC:\\a",
        b"reelrun journal 3\nmade-folder\tC:\\Quake2\\baseq2\\demos\ncopying\tC:\\Quake2\\baseq2"
        b"\\demos\\tempdemo.dm2\n",
        b"reelrun journal 4\ngame-folder\tC:\\Quake\ncopying\tC:\\Quake\\id1\\tempdemo.dem\n",
    ],
    # Small archives as archivers write them: stored, deflated, with a data descriptor, zip64.
    "fuzz_archive": [
        zip_archive([("a.dem", b"-1\nprogs/player.mdl", False, False)]),
        zip_archive([("readme.txt", b"gg", True, False), ("b/c.qwd", b"progs/" * 20, True, True)]),
        zip_archive([("d.mvd.gz", gz(MVD_START), False, False)], zip64=True),
        zip_archive([("final.mvd2", MVD2_DEMO, True, False), ("semi.mvd2.gz", gz(MVD2_DEMO), False,
                                                               False)]),
        # A co-op run's views in a .dz inside the zip, long enough for the places its reading
        # keeps (a MiB apart) to be used; one byte in seven varies, so that it deflates no more
        # than a DZip archive can (about 170 KiB).
        zip_archive([("coop.dz", dzip_stored([(b"view%d.dem" % n, b"-1\nprogs/" + bytes(
            VARYING.randrange(256) if i % 7 == 0 else 0 for i in range(600 << 10)))
            for n in range(2)]), True, False)]),
    ],
    # The first byte picks the type: 0 Quake, 2 QuakeWorld, 4 multi-view, 5 Quake II, 8 Quake II
    # multi-view.
    "fuzz_demo_details": [
        b"\x00-1\n" + struct.pack("<i3f", 24, 0, 0, 0) + b"\x0b" + struct.pack("<iBB", 15, 1, 0) +
        b"Start\0maps/start.bsp\0\0\0" + struct.pack("<i3f", 5, 0, 0, 0) + b"\x07" +
        struct.pack("<f", 1.5),
        b"\x04" + MVD_START,
        b"\x05" + q2_demo(b"\0", b"Base\0"),
        b"\x08" + MVD2_DEMO,
    ],
    # The first byte picks the reader: 0 Steam's library list, 1 an app manifest, 2 Epic's.
    "fuzz_store_files": [
        b"\x00\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"C:\\\\Steam\"\n\t\t\"apps\"\n"
        b"\t\t{\n\t\t\t\"2310\"\t\t\"1\"\n\t\t}\n\t}\n}\n",
        b"\x00\"LibraryFolders\" { \"TimeNextStatsReport\" \"1\" \"1\" \"D:\\\\Steam\" } // end",
        b"\x01\"AppState\" { \"appid\" \"2310\" \"installdir\" \"Quake\" [$WIN32] }",
        b"\x02{\"DisplayName\": \"Quake\", \"InstallLocation\": \"C:\\\\Epic\\\\Quake\"}",
    ],
}


def dzip_packed_forms(archive):
    """The packed forms (before zlib) of the archive's files, from its directory."""
    (directory, count) = struct.unpack_from("<II", archive, 4)
    forms, at = [], directory
    for _ in range(count):
        offset, packed, _size, name_length = struct.unpack_from("<IIIH", archive, at)
        forms.append(zlib.decompress(archive[offset:offset + packed]))
        at += 32 + name_length
    return forms


# DZip archives made by DZip (0 and the archive), and the packed form of their demos (1 and it).
SEEDS["fuzz_dzip"] = (
    [b"\x00" + (DZIP_FIXTURES / name).read_bytes() for name in ("e1m1-run.dz", "coop-run.dz")] +
    [b"\x01" + form for form in dzip_packed_forms((DZIP_FIXTURES / "busy-levels.dz").read_bytes())])


def main():
    if len(sys.argv) != 2 or sys.argv[1].startswith("-"):
        sys.exit(__doc__.strip())
    out = pathlib.Path(sys.argv[1])
    for target, seeds in SEEDS.items():
        folder = out / target
        folder.mkdir(parents=True, exist_ok=True)
        for number, seed in enumerate(seeds):
            (folder / ("seed%02d" % number)).write_bytes(seed)


if __name__ == "__main__":
    main()
