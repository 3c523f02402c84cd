"""Quake II's files, as its released source (and Yamagi Quake II's) reads them: the pictures it
needs to start, maps (BSP version 38), models (MD2), demos as a client records them, and
cinematics. Nothing of the game's own data is used: every file is the smallest one the engine
accepts, filled with a plain pattern."""
import struct

from make_support_files import pak
import quake_data

# Server-to-client message numbers (qcommon.h) and the configstring slots (q_shared.h).
SVC_STUFFTEXT, SVC_SERVERDATA, SVC_CONFIGSTRING, SVC_SPAWNBASELINE = 11, 12, 13, 14
SVC_PRINT, SVC_PLAYERINFO, SVC_PACKETENTITIES, SVC_FRAME = 10, 17, 18, 20
CS_NAME, CS_MODELS = 0, 32
PROTOCOL = 34
U_ORIGIN1, U_ORIGIN2, U_MOREBITS1, U_MODEL = 1 << 0, 1 << 1, 1 << 7, 1 << 11
PS_FOV = 1 << 11


def pcx(width, height, shade=15):
    """A 256-colour PCX picture: the 128-byte header, run-length data (every byte below 0xC0 is
    a pixel of its own), then 0x0C and the 768-byte palette."""
    header = struct.pack("<BBBBHHHHHH48sBBHH58s", 0x0A, 5, 1, 8, 0, 0, width - 1, height - 1,
                         width, height, b"", 0, 1, width, 1, b"")
    palette = bytes((i * 5 + c * 80) % 256 for i in range(256) for c in range(3))
    return header + bytes([shade]) * (width * height) + b"\x0c" + palette


def base_pak():
    """What the engine needs to start and show its console: the palette (colormap.pcx), the
    console font and background."""
    return pak([("pics/colormap.pcx", pcx(256, 320)), ("pics/conchars.pcx", pcx(128, 128)),
                ("pics/conback.pcx", pcx(320, 240))])


def bsp(inline_models):
    """A map of one plane splitting space into a solid leaf (leaf 0, as the engine insists) and an
    empty one, with no faces to draw; the world model and `inline_models` more (*1, *2, ...), all
    spanning the empty leaf. The lumps in the order of qfiles.h."""
    bounds = (-64.0, -64.0, 0.0, 64.0, 64.0, 64.0)
    entities = b'{\n"classname" "worldspawn"\n}\n\0'
    planes = struct.pack("<4fi", 0, 0, 1, 0, 2)
    vertexes = struct.pack("<3f", 0, 0, 0)
    nodes = struct.pack("<iii6hHH", 0, -2, -1, -64, -64, -64, 64, 64, 64, 0, 0)
    texinfo = struct.pack("<8fii32si", 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, b"reelrun/plain", -1)
    # contents, cluster, area, mins, maxs, first and count of leaf faces and leaf brushes
    leafs = (struct.pack("<ihh6h4H", 1, -1, 0, -64, -64, -64, 64, 64, 0, 0, 0, 0, 0) +
             struct.pack("<ihh6h4H", 0, 0, 1, -64, -64, 0, 64, 64, 64, 0, 0, 0, 0))
    leafbrushes = struct.pack("<H", 0)
    edges = struct.pack("<HH", 0, 0)
    surfedges = struct.pack("<i", 0)
    models = b"".join(struct.pack("<9f3i", *bounds, 0, 0, 0, 0, 0, 0)
                      for _ in range(1 + inline_models))
    areas = struct.pack("<ii", 0, 0) * 2
    contents = [entities, planes, vertexes, b"", nodes, texinfo, b"", b"", leafs, b"",
                leafbrushes, edges, surfedges, models, b"", b"", b"", areas, b""]
    return quake_data.lump_file(b"IBSP" + struct.pack("<i", 38), contents)


def md2():
    """A model of one triangle in one frame, with its GL command list (a strip of three)."""
    num_xyz, num_st, num_tris, num_frames = 3, 3, 1, 1
    frame_size = 40 + 4 * num_xyz
    st = struct.pack("<6h", 0, 0, 8, 0, 0, 8)
    tris = struct.pack("<6h", 0, 1, 2, 0, 1, 2)
    frame = (struct.pack("<3f3f16s", 1, 1, 1, 0, 0, 0, b"frame1") +
             bytes([0, 0, 0, 0, 16, 0, 0, 0, 0, 16, 0, 0]))
    glcmds = struct.pack("<i", 3) + b"".join(struct.pack("<ffi", s, t, i) for s, t, i in
                                             [(0, 0, 0), (1, 0, 1), (0, 1, 2)]) + struct.pack("<i", 0)
    ofs_st = 68
    ofs_tris = ofs_st + len(st)
    ofs_frames = ofs_tris + len(tris)
    ofs_glcmds = ofs_frames + len(frame)
    ofs_end = ofs_glcmds + len(glcmds)
    header = struct.pack("<4s16i", b"IDP2", 8, 8, 8, frame_size, 0, num_xyz, num_st, num_tris,
                         len(glcmds) // 4, num_frames, 68, ofs_st, ofs_tris, ofs_frames, ofs_glcmds,
                         ofs_end)
    return header + st + tris + frame + glcmds


def sprite(frame_picture):
    """A sprite (qfiles.h): "IDS2", version 2, one frame: its width, height and origin, and the
    name (64 bytes) of the picture it shows."""
    return (b"IDS2" + struct.pack("<iiiiii64s", 2, 1, 8, 8, 4, 4,
                                  frame_picture.encode("ascii")))


def wal(name, size=16):
    """A wall texture (qfiles.h miptex_t): its name, width and height, the offsets of its four
    mip levels, the next frame's name, flags, contents and value; then the four levels."""
    levels = [bytes([15]) * ((size >> level) ** 2) for level in range(4)]
    offsets, at = [], 100
    for level in levels:
        offsets.append(at)
        at += len(level)
    return (struct.pack("<32sII4I32siii", name.encode("ascii"), size, size, *offsets, b"", 0, 0,
                        0) + b"".join(levels))


# What a recording of the first unit names, as the game precaches it: the view weapon, items,
# missiles, and the sprites of explosions and bubbles, each with an entity.
RECORDING_MODELS = [
    "models/weapons/v_blast/tris.md2", "models/items/armor/shard/tris.md2",
    "models/objects/laser/tris.md2", "models/objects/gibs/sm_meat/tris.md2",
    "models/monsters/soldier/tris.md2", "sprites/s_explod.sp2", "sprites/s_bubble.sp2",
]


def string(text):
    return text.encode("ascii") + b"\0"


def entity(number, bits, fields=b""):
    """An entity update: its bits (with the bytes the high ones need), its number, its fields."""
    if bits & 0xFF00:
        bits |= U_MOREBITS1
    data = bytes([bits & 0xFF]) + (bytes([(bits >> 8) & 0xFF]) if bits & 0xFF00 else b"")
    return data + bytes([number]) + fields


def demo(game_dir, level, models, seconds=3):
    """A demo as a client records it: blocks of a length and one message, ending with the length
    -1. First the server data, the configstrings (the map, its inline models and `models`), the
    baselines of one entity for each model and "precache"; then a frame a tenth of a second, in
    which the model entities move, and a print at the end. The first frame is whole (with the field of view, which the
    client insists on); each later one is a delta from the one before, as servers send them."""
    first = (bytes([SVC_SERVERDATA]) + struct.pack("<iiB", PROTOCOL, 0x10001, 1) +
             string(game_dir) + struct.pack("<h", 0) + string("Reelrun test"))
    names = ["maps/%s.bsp" % level, "*1"] + models
    first += bytes([SVC_CONFIGSTRING]) + struct.pack("<h", CS_NAME) + string("Reelrun test")
    for index, name in enumerate(names):
        first += bytes([SVC_CONFIGSTRING]) + struct.pack("<h", CS_MODELS + 1 + index) + string(name)
    baselines = b""
    for number in range(1, len(names)):
        baselines += bytes([SVC_SPAWNBASELINE]) + entity(
            number, U_MODEL | U_ORIGIN1, bytes([number + 1]) + struct.pack("<h", number * 64))
    start = (baselines + bytes([SVC_PRINT, 2]) + string("Reelrun test demo: world/\n") +
             bytes([SVC_STUFFTEXT]) + string("precache\n"))
    blocks = [first, start]
    for frame in range(1, seconds * 10 + 1):
        if frame == 1:
            player = struct.pack("<hBi", PS_FOV, 90, 0)
        else:
            player = struct.pack("<hi", 0, 0)
        message = (bytes([SVC_FRAME]) + struct.pack("<iiBB", frame, frame - 1 or -1, 0, 0) +
                   bytes([SVC_PLAYERINFO]) + player + bytes([SVC_PACKETENTITIES]))
        for number in range(1, len(names)):
            message += entity(number, U_ORIGIN2, struct.pack("<h", frame * 8))
        blocks.append(message + b"\0\0")
    blocks.append(bytes([SVC_PRINT, 2]) + string("Reelrun test demo: the end\n"))
    return b"".join(struct.pack("<i", len(block)) + block for block in blocks) + struct.pack("<i", -1)


# Q2PRO's multi-view demos (inc/common/protocol.h): the magic, the MVD operations, the protocol and
# its minor version 2010, whose configstrings are numbered as Quake II's.
MVD_MAGIC = b"MVD2"
MVD_SERVERDATA, MVD_CONFIGSTRING, MVD_FRAME, MVD_PRINT = 4, 5, 6, 17
PROTOCOL_MVD, PROTOCOL_MVD_DEFAULT = 37, 2010
CS_MAXCLIENTS, CS_PLAYERSKINS = 30, 1312
CLIENTNUM_NONE = 255


def multiview_frame():
    """A frame as Q2PRO's server writes it (emit_frame, mvd.c): no portal bits, the end of the
    player states, the end of the entities."""
    return bytes([0, CLIENTNUM_NONE]) + struct.pack("<h", 0)


def multiview_demo(game_dir, levels, players, seconds=3):
    """A multi-view demo as a Q2PRO server records a match (rec_start, emit_gamestate, rec_frame):
    "MVD2", then messages of a 16-bit length. Each level (name, title) begins with the server data
    (the game folder, and the recording client's slot, which comes after the players), the
    configstrings ending at their count, and the baseline frame; then ten frames a second, a
    player's configstring and a print coming in the reliable part before a frame; a zero length
    ends the demo."""
    messages = []
    recorder = len(players)
    for level, title in levels:
        gamestate = (bytes([MVD_SERVERDATA]) + struct.pack("<iHi", PROTOCOL_MVD,
                                                          PROTOCOL_MVD_DEFAULT, 0x10001) +
                     string(game_dir) + struct.pack("<h", recorder))
        strings = {CS_NAME: title, CS_MAXCLIENTS: str(recorder + 1),
                   CS_MODELS + 1: "maps/%s.bsp" % level,
                   CS_PLAYERSKINS + recorder: "[MVDSPEC]\\male/grunt"}
        for number, name in enumerate(players[:1]):
            strings[CS_PLAYERSKINS + number] = name + "\\male/grunt"
        for index in sorted(strings):
            gamestate += struct.pack("<h", index) + string(strings[index])
        gamestate += struct.pack("<H", 2080) + multiview_frame()
        messages.append(gamestate)
        for frame in range(seconds * 10):
            reliable = b""
            if frame == 1:
                for number, name in enumerate(players[1:], start=1):
                    reliable += (bytes([MVD_CONFIGSTRING]) +
                                 struct.pack("<h", CS_PLAYERSKINS + number) +
                                 string(name + "\\male/grunt"))
                reliable += bytes([MVD_PRINT, 2]) + string("Reelrun test: fight!\n")
            messages.append(reliable + bytes([MVD_FRAME]) + multiview_frame())
    return (MVD_MAGIC + b"".join(struct.pack("<H", len(m)) + m for m in messages) +
            struct.pack("<H", 0))


def cinematic(frames=14, width=64, height=48):
    """A cinematic as cl_cin.c reads it: size, then sound rate, width and channels (no sound),
    256 rows of 256 Huffman counts, then frames: command 1 (a palette follows) or 0, the size of
    the compressed frame and the frame; command 2 ends it. Each row of counts gives the bytes 0
    and 1 a count of 1, so that one bit codes one byte; every pixel is 0 (bit 0)."""
    counts = b"".join(bytes([1, 1] + [0] * 254) for _ in range(256))
    header = struct.pack("<5i", width, height, 0, 0, 0) + counts
    pixels = width * height
    frame = struct.pack("<i", pixels) + bytes((pixels + 7) // 8)
    palette = bytes((i * 3 + c * 85) % 256 for i in range(256) for c in range(3))
    body = b""
    for number in range(frames):
        command = 1 if number == 0 else 0
        body += struct.pack("<i", command) + (palette if command == 1 else b"")
        body += struct.pack("<i", len(frame)) + frame
    return header + body + struct.pack("<i", 2)


def read_demo_needs(data):
    """The game folder, the map and the models a Quake II demo names before its first baseline:
    (game_dir, [model names in their configstring order])."""
    game_dir, models, at = "", [], 0
    while at + 4 <= len(data):
        (length,) = struct.unpack_from("<i", data, at)
        if length < 0:
            break
        message, at = data[at + 4:at + 4 + length], at + 4 + length
        pos = 0

        def read_string():
            nonlocal pos
            end = message.index(b"\0", pos)
            text, pos = message[pos:end].decode("latin-1"), end + 1
            return text
        while pos < len(message):
            command = message[pos]
            pos += 1
            if command == SVC_SERVERDATA:
                pos += 9
                game_dir = read_string()
                pos += 2
                read_string()
            elif command == SVC_CONFIGSTRING:
                (index,) = struct.unpack_from("<h", message, pos)
                pos += 2
                text = read_string()
                if CS_MODELS < index < CS_MODELS + 256 and text:
                    models.append(text)
            else:
                return game_dir, models
    return game_dir, models


def files_for_demo(data):
    """The files (relative to the game folder) that a demo needs to play to its end: the map
    with its texture, the models, and the sprites with their pictures."""
    game_dir, models = read_demo_needs(data)
    folder = game_dir or "baseq2"
    files = quake_data.files_for_models(folder, models, bsp, ".md2", md2)
    if any(name.endswith(".bsp") for name in models):
        files[folder + "/textures/reelrun/plain.wal"] = wal("reelrun/plain")
    for name in models:
        if name.endswith(".sp2"):
            picture = name[:-4] + "_0.pcx"
            files[folder + "/" + name] = sprite(picture)
            files[folder + "/" + picture] = pcx(8, 8)
    return files
