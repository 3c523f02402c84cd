#!/usr/bin/env python3
"""Writes the smallest game data with which Debian's Quake engines start, demos for them to
play, and what those demos (and any others given) need to play to their end, into a folder given
on the command line. The games' own data is not free; these files hold only what the engines
insist on, with the pictures at the sizes the games' pictures have, filled with a plain pattern.

    make_game_data.py OUT [DEMO...]

OUT/id1/pak0.pak     the palette, colormap, console background, status-bar and menu pictures,
                     and a start-up script with the game's demo loop
OUT/quake.dem        a Quake demo: a map with an inline model, a model, three seconds of frames
OUT/quakeworld.qwd   a QuakeWorld 2.20 demo: the same map and model, three seconds of frames,
                     then the standard final frame
OUT/quakeworld.mvd   a multi-view demo of the same, as a QuakeWorld server records a match
OUT/quake-recording.dem, OUT/quakeworld-recording.qwd, OUT/quake2-recording.dm2
                     the same shaped as players' recordings: the usual models and sprites of
                     the first level, an entity each (and the map's texture for Quake II)
OUT/baseq2/pak0.pak  Quake II's palette and console font
OUT/quake2.dm2       a Quake II demo recorded in baseq2: a map with an inline model, a model,
                     three seconds of frames
OUT/quake2-mod.dm2   the same recorded in the mod folder "reelmod"
OUT/quake2.cin       a Quake II cinematic of a second, without sound
OUT/*.gz             the Quake, QuakeWorld, multi-view and Quake II demos compressed with gzip
OUT/*-pack.zip       the recordings in zip archives as players download them, each beside a text
and for each demo, the map and models it names (in the folder a Quake II demo was recorded in).
"""
import gzip
import pathlib
import shutil
import struct
import sys
import zipfile

# The pak writer of the support files (imported without leaving compiled files in the tree).
sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools"))
from make_support_files import pak  # noqa: E402
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import quake2_data  # noqa: E402
import quake_action_demo  # noqa: E402
import quake_data  # noqa: E402

# The registered marker: Quake refuses paks other than the shareware one without it. The fixed
# table of WinQuake/common.c, stored big-endian.
POP = [
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    0x0000, 0x0000, 0x6600, 0x0000, 0x0000, 0x0000, 0x6600, 0x0000,
    0x0000, 0x0066, 0x0000, 0x0000, 0x0000, 0x0000, 0x0067, 0x0000,
    0x0000, 0x6665, 0x0000, 0x0000, 0x0000, 0x0000, 0x0065, 0x6600,
    0x0063, 0x6561, 0x0000, 0x0000, 0x0000, 0x0000, 0x0061, 0x6563,
    0x0064, 0x6561, 0x0000, 0x0000, 0x0000, 0x0000, 0x0061, 0x6564,
    0x0064, 0x6564, 0x0000, 0x6469, 0x6969, 0x6400, 0x0064, 0x6564,
    0x0063, 0x6568, 0x6200, 0x0064, 0x6864, 0x0000, 0x6268, 0x6563,
    0x0000, 0x6567, 0x6963, 0x0064, 0x6764, 0x0063, 0x6967, 0x6500,
    0x0000, 0x6266, 0x6769, 0x6a68, 0x6768, 0x6a69, 0x6766, 0x6200,
    0x0000, 0x0062, 0x6566, 0x6666, 0x6666, 0x6666, 0x6562, 0x0000,
    0x0000, 0x0000, 0x0062, 0x6364, 0x6664, 0x6362, 0x0000, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0062, 0x6662, 0x0000, 0x0000, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0061, 0x6661, 0x0000, 0x0000, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x6500, 0x0000, 0x0000, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x6400, 0x0000, 0x0000, 0x0000,
]

# Pictures of the status bar (gfx.wad) and of the menus (gfx/*.lmp), at the games' sizes.
WAD_PICTURES = {}
for digit in [str(n) for n in range(10)] + ["minus", "colon", "slash"]:
    WAD_PICTURES["num_" + digit] = (24, 24)
    WAD_PICTURES["anum_" + digit] = (24, 24)
for name in ["face1", "face2", "face3", "face4", "face5", "face_p1", "face_p2", "face_p3",
             "face_p4", "face_p5", "face_invis", "face_invul2", "face_inv2", "face_quad",
             "sb_shells", "sb_nails", "sb_rocket", "sb_cells", "sb_armor1", "sb_armor2",
             "sb_armor3", "disc"]:
    WAD_PICTURES[name] = (24, 24)
for name in ["sb_key1", "sb_key2", "sb_invis", "sb_invuln", "sb_suit", "sb_quad"]:
    WAD_PICTURES[name] = (16, 16)
for n in range(1, 5):
    WAD_PICTURES["sb_sigil%d" % n] = (8, 16)
for prefix in ["inv_", "inv2_"] + ["inva%d_" % n for n in range(1, 6)]:
    for weapon in ["shotgun", "sshotgun", "nailgun", "snailgun", "rlaunch", "srlaunch"]:
        WAD_PICTURES[prefix + weapon] = (24, 16)
    WAD_PICTURES[prefix + "lightng"] = (48, 16)
for name in ["sbar", "ibar", "scorebar"]:
    WAD_PICTURES[name] = (320, 24)
WAD_PICTURES["backtile"] = (64, 64)
for name in ["ram", "net", "turtle"]:
    WAD_PICTURES[name] = (32, 32)

MENU_PICTURES = {
    "qplaque": (32, 144), "ttl_main": (96, 24), "mainmenu": (240, 112), "ttl_sgl": (128, 24),
    "sp_menu": (232, 64), "p_load": (112, 24), "p_save": (104, 24), "p_multi": (216, 24),
    "mp_menu": (232, 64), "bigbox": (72, 72), "menuplyr": (48, 56), "p_option": (144, 24),
    "ttl_cstm": (200, 24), "vidmodes": (144, 24), "help0": (320, 200), "help1": (320, 200),
    "help2": (320, 200), "help3": (320, 200), "help4": (320, 200), "help5": (320, 200),
    "box_tl": (8, 8), "box_ml": (8, 8), "box_bl": (8, 8), "box_tm": (16, 8), "box_mm": (16, 8),
    "box_mm2": (16, 8), "box_bm": (16, 8), "box_tr": (8, 8), "box_mr": (8, 8), "box_br": (8, 8),
    "complete": (192, 24), "inter": (160, 144), "ranking": (184, 24), "finale": (288, 24),
    "loading": (144, 24), "pause": (128, 24), "sell": (320, 200), "dim_modm": (112, 24),
    "dim_drct": (112, 24), "dim_ipx": (112, 24), "dim_tcp": (112, 24), "dim_mult": (112, 24),
    "netmen1": (112, 32), "netmen2": (112, 32), "netmen3": (112, 32), "netmen4": (112, 32),
    "netmen5": (112, 32), "conback": (320, 200),
}
for n in range(1, 7):
    MENU_PICTURES["menudot%d" % n] = (16, 24)


def picture(width, height, shade=15):
    """A picture in Quake's format: width and height (int32), then one palette index a pixel."""
    return struct.pack("<ii", width, height) + bytes([shade]) * (width * height)


def wad(lumps):
    """A WAD2 file: "WAD2", lump count, directory offset; the lumps; then 32-byte directory
    entries (offset, size on disk, size, type, compression, two pad bytes, 16-byte name)."""
    body = b""
    directory = b""
    offset = 12
    for name, kind, data in lumps:
        directory += struct.pack("<iiibbxx16s", offset, len(data), len(data), kind, 0,
                                 name.encode("ascii"))
        body += data
        offset += len(data)
    return b"WAD2" + struct.pack("<ii", len(lumps), 12 + len(body)) + body + directory


def quake_pak():
    palette = bytes(i // 3 if i % 3 == 0 else (i * 7) % 256 for i in range(768))
    colormap = bytes(i % 256 for i in range(64 * 256)) + b"\0"
    lumps = [("conchars", ord("D"), bytes([15]) * (128 * 128))]
    lumps += [(name, ord("B"), picture(w, h)) for name, (w, h) in WAD_PICTURES.items()]
    files = [
        ("gfx.wad", wad(lumps)),
        ("gfx/palette.lmp", palette),
        ("gfx/colormap.lmp", colormap),
        ("gfx/pop.lmp", b"".join(struct.pack(">H", value) for value in POP)),
        # The game's start-up script with its demo loop, which Reelrun's pak must override.
        ("quake.rc", b"exec default.cfg\nexec config.cfg\nexec autoexec.cfg\nstuffcmds\n"
                     b"startdemos demo1 demo2 demo3\n"),
    ]
    files += [("gfx/%s.lmp" % name, picture(w, h)) for name, (w, h) in MENU_PICTURES.items()]
    return pak(files)


def main():
    out = pathlib.Path(sys.argv[1])
    (out / "id1").mkdir(parents=True, exist_ok=True)
    (out / "id1" / "pak0.pak").write_bytes(quake_pak())
    (out / "quake.dem").write_bytes(quake_data.demo("reelrun", ["progs/reelrun.mdl"]))
    (out / "quakeworld.qwd").write_bytes(
        quake_data.quakeworld_demo("reelrun", ["progs/reelrun.mdl"]))
    # Busy levels, in Quake's protocol and in FitzQuake's, for the DZip archives of the tests.
    (out / "quake-action.dem").write_bytes(
        quake_action_demo.action_demo("e1m1", quake_data.RECORDING_MODELS))
    (out / "quake-fitz.dem").write_bytes(
        quake_action_demo.action_demo("e1m1", quake_data.RECORDING_MODELS, protocol=666))
    (out / "quakeworld.mvd").write_bytes(
        quake_data.multiview_demo("reelrun", ["progs/reelrun.mdl"]))
    (out / "quakeworld-other-end.mvd").write_bytes(
        quake_data.multiview_demo("reelrun", ["progs/reelrun.mdl"], standard_end=False))
    # Shaped as players' recordings are: the game's usual models and sprites, an entity each.
    (out / "quake-recording.dem").write_bytes(
        quake_data.demo("e1m1", quake_data.RECORDING_MODELS))
    (out / "quakeworld-recording.qwd").write_bytes(
        quake_data.quakeworld_demo("e1m1", quake_data.RECORDING_MODELS))
    (out / "baseq2").mkdir(exist_ok=True)
    (out / "baseq2" / "pak0.pak").write_bytes(quake2_data.base_pak())
    q2_model = ["models/reelrun/tris.md2"]
    (out / "quake2.dm2").write_bytes(quake2_data.demo("", "reelrun", q2_model))
    (out / "quake2-mod.dm2").write_bytes(quake2_data.demo("reelmod", "reelmod", q2_model))
    (out / "quake2.cin").write_bytes(quake2_data.cinematic())
    # A match as Q2PRO's servers record it, one of two maps, and one of a mod.
    (out / "quake2.mvd2").write_bytes(
        quake2_data.multiview_demo("", [("q2dm1", "The Edge")], ["Alpha", "Bravo"]))
    (out / "quake2-two-maps.mvd2").write_bytes(quake2_data.multiview_demo(
        "", [("q2dm1", "The Edge"), ("q2dm8", "Lost Hallways")], ["Alpha", "Bravo", "Charlie"]))
    (out / "quake2-mod.mvd2").write_bytes(
        quake2_data.multiview_demo("opentdm", [("q2dm2", "Tokay's Towers")], ["Alpha"]))
    (out / "quake2-recording.dm2").write_bytes(
        quake2_data.demo("", "base1", quake2_data.RECORDING_MODELS))
    demos = [out / "quake.dem", out / "quakeworld.qwd", out / "quakeworld.mvd", out / "quake2.dm2",
             out / "quake2-mod.dm2", out / "quake-recording.dem", out / "quakeworld-recording.qwd",
             out / "quake2-recording.dm2", out / "quake-action.dem", out / "quake-fitz.dem"]
    # Compressed as servers and archives keep them.
    for name in ["quake.dem", "quakeworld.qwd", "quakeworld.mvd", "quake2.dm2", "quake2.mvd2"]:
        (out / (name + ".gz")).write_bytes(gzip.compress((out / name).read_bytes(), mtime=0))
    # In zip archives (deflated, in a folder, beside a text), as players download them.
    for name in ["quake-recording.dem", "quakeworld-recording.qwd", "quake2-recording.dm2"]:
        with zipfile.ZipFile(out / (name.split("-")[0] + "-pack.zip"), "w",
                             zipfile.ZIP_DEFLATED) as archive:
            archive.writestr(zipfile.ZipInfo("readme.txt", (1996, 6, 22, 0, 0, 0)), "gg")
            archive.writestr(zipfile.ZipInfo("demos/" + name, (1996, 6, 22, 0, 0, 0)),
                             (out / name).read_bytes(), zipfile.ZIP_DEFLATED)
    # DZip archives of these demos, made by DZip (see tests/fixtures/dzip).
    for archive in (pathlib.Path(__file__).resolve().parent.parent / "fixtures" / "dzip").glob("*.dz"):
        shutil.copyfile(archive, out / archive.name)
    for demo in demos + [pathlib.Path(p) for p in sys.argv[2:]]:
        for name, data in files_for_demo(demo).items():
            (out / name).parent.mkdir(parents=True, exist_ok=True)
            (out / name).write_bytes(data)


def files_for_demo(demo):
    """The map and models a demo names, as files relative to the game folder, by its type."""
    data = demo.read_bytes()
    kind = demo.suffix.lower()
    if kind == ".gz":
        data, kind = gzip.decompress(data), pathlib.Path(demo.stem).suffix.lower()
    if kind == ".dem":
        return quake_data.files_for_models("id1", quake_data.quake_demo_models(data))
    if kind == ".qwd":
        return quake_data.files_for_models("id1", quake_data.quakeworld_demo_models(data))
    if kind == ".mvd":
        return quake_data.files_for_models("id1", quake_data.multiview_demo_models(data))
    if kind == ".dm2":
        return quake2_data.files_for_demo(data)
    return {}


if __name__ == "__main__":
    main()
