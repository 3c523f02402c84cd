"""Quake's and QuakeWorld's map and model files (BSP version 29, MDL version 6) as the released
source reads them (WinQuake and QW gl_model.c), and Quake demos as a client records them. Every
file is the smallest one the engines accept: nothing of the game's own data is used."""
import struct

# Server-to-client message numbers of Quake (protocol 15) and QuakeWorld (protocol 28).
SVC_DISCONNECT, SVC_TIME, SVC_PRINT, SVC_SERVERINFO, SVC_UPDATENAME = 2, 7, 8, 11, 13
SVC_SETVIEW, SVC_CLIENTDATA, SVC_SPAWNBASELINE, SVC_SIGNONNUM, SVC_CDTRACK = 5, 15, 22, 25, 32
QW_SVC_SERVERDATA, QW_SVC_MODELLIST, QW_SVC_SOUNDLIST = 11, 45, 46
QW_SVC_UPDATEUSERINFO = 40
U_ORIGIN1, U_ORIGIN2, U_SIGNAL = 1 << 1, 1 << 2, 1 << 7
CONTENTS_EMPTY, CONTENTS_SOLID = -1, -2


def lump_file(header, contents):
    """A file of lumps: `header`, the lump directory (offset and length of each), then the lumps,
    each padded to 4 bytes."""
    offset = len(header) + 8 * len(contents)
    directory, body = b"", b""
    for data in contents:
        directory += struct.pack("<ii", offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    return header + directory + body


def miptex(name, size=16):
    """The textures lump of one texture: its count, its offset, then the texture with its four
    mip levels."""
    levels = [bytes([15]) * ((size >> level) ** 2) for level in range(4)]
    offsets, at = [], 40
    for level in levels:
        offsets.append(at)
        at += len(level)
    texture = struct.pack("<16sII4I", name.encode("ascii"), size, size, *offsets) + b"".join(levels)
    return struct.pack("<ii", 1, 8) + texture


def bsp(inline_models):
    """A map of one plane splitting space into a solid leaf (leaf 0) and an empty one, which holds
    the map's one face, a triangle on the plane; the world model and `inline_models` more (*1,
    *2, ...), each drawing that face. Hull 0 is the node, hulls 1 and 2 the clip node. Lumps in
    the order of bspfile.h; edge 0 is unused, as the engines expect."""
    entities = b'{\n"classname" "worldspawn"\n}\n\0'
    planes = struct.pack("<4fi", 0, 0, 1, 0, 2)
    vertexes = struct.pack("<9f", -64, -64, 0, 64, -64, 0, 0, 64, 0)
    nodes = struct.pack("<ihh6hHH", 0, -2, -1, -64, -64, -64, 64, 64, 64, 0, 1)
    texinfo = struct.pack("<8fii", 1, 0, 0, 0, 0, 1, 0, 0, 0, 0)
    faces = struct.pack("<hhihh4Bi", 0, 0, 0, 3, 0, 0, 255, 255, 255, -1)
    clipnodes = struct.pack("<ihh", 0, CONTENTS_EMPTY, CONTENTS_SOLID)
    leafs = (struct.pack("<ii6hHH4B", CONTENTS_SOLID, -1, -64, -64, -64, 64, 64, 0, 0, 0, 0, 0, 0, 0) +
             struct.pack("<ii6hHH4B", CONTENTS_EMPTY, -1, -64, -64, 0, 64, 64, 64, 0, 1, 0, 0, 0, 0))
    marksurfaces = struct.pack("<H", 0)
    edges = struct.pack("<8H", 0, 0, 0, 1, 1, 2, 2, 0)
    surfedges = struct.pack("<3i", 1, 2, 3)
    models = b"".join(struct.pack("<9f4i3i", -64, -64, 0, 64, 64, 64, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1)
                      for _ in range(1 + inline_models))
    contents = [entities, planes, miptex("reelrun"), vertexes, b"", nodes, texinfo, faces, b"",
                clipnodes, leafs, marksurfaces, edges, surfedges, models]
    return lump_file(struct.pack("<i", 29), contents)


def mdl():
    """A model of one triangle, one skin of 8 by 8 pixels and one frame."""
    numverts, numtris, numframes, skin_width, skin_height = 3, 1, 1, 8, 8
    header = (b"IDPO" + struct.pack("<i3f3ff3f", 6, 1, 1, 1, 0, 0, 0, 16, 0, 0, 0) +
              struct.pack("<8i", 1, skin_width, skin_height, numverts, numtris, numframes, 0, 0) +
              struct.pack("<f", 1))
    skin = struct.pack("<i", 0) + bytes([15]) * (skin_width * skin_height)
    stverts = struct.pack("<9i", 0, 0, 0, 0, 4, 0, 0, 0, 4)
    triangles = struct.pack("<4i", 1, 0, 1, 2)
    frame = (struct.pack("<i", 0) + bytes([0, 0, 0, 0, 16, 16, 0, 0]) + struct.pack("<16s", b"frame1") +
             bytes([0, 0, 0, 0, 16, 0, 0, 0, 0, 16, 0, 0]))
    return header + skin + stverts + triangles + frame


def sprite(size=8):
    """A sprite as Quake and QuakeWorld read it (WinQuake/spritegn.h): "IDSP", version 1, the
    type (0: facing the view, upright), bounding radius, the largest frame's width and height,
    the frame count, beam length and sync type; then each frame: its type (0: a single picture),
    its origin, width and height, and a palette index a pixel."""
    header = b"IDSP" + struct.pack("<iifiiifi", 1, 0, size, size, size, 1, 0, 0)
    frame = struct.pack("<iiiii", 0, -size // 2, size // 2, size, size) + bytes([15]) * (size * size)
    return header + frame


# What a recording of the first level names, as the game's progs precache them: the player's
# models, weapons' models, and the sprites of bubbles and explosions, each with an entity.
RECORDING_MODELS = [
    "progs/player.mdl", "progs/eyes.mdl", "progs/h_player.mdl", "progs/gib1.mdl",
    "progs/v_shot.mdl", "progs/v_axe.mdl", "progs/spike.mdl", "progs/missile.mdl",
    "progs/grenade.mdl", "progs/backpack.mdl", "progs/s_bubble.spr", "progs/s_explod.spr",
    "progs/s_light.spr",
]


def string(text):
    return text.encode("ascii") + b"\0"


def demo(level, models, seconds=3):
    """A Quake demo as a client records it from the start of a level: the CD track line, then
    blocks of a length, the view angles and one message. The sign-on (server info naming the map,
    its inline model and `models`, the baselines of an entity for each), then a frame a tenth of
    a second (time, client data, the entities moving), with the player's name before the third
    sign-on step, then a print and the disconnect a client
    writes when it stops recording."""
    def block(message):
        return struct.pack("<i3f", len(message), 0, 0, 0) + message
    names = ["maps/%s.bsp" % level, "*1"] + models
    serverinfo = (bytes([SVC_SERVERINFO]) + struct.pack("<iBB", 15, 1, 0) + string("Reelrun test") +
                  b"".join(string(name) for name in names) + b"\0" + b"\0")
    first = (serverinfo + bytes([SVC_CDTRACK, 0, 0, SVC_SETVIEW]) + struct.pack("<h", 1) +
             bytes([SVC_SIGNONNUM, 1]))
    baselines = b""
    for index in range(2, len(names) + 1):
        baselines += bytes([SVC_SPAWNBASELINE]) + struct.pack("<hBBBB", index, index, 0, 0, 0)
        baselines += struct.pack("<hBhBhB", index * 64, 0, 0, 0, 16, 0)
    second = baselines + bytes([SVC_SIGNONNUM, 2])
    third = (bytes([SVC_UPDATENAME, 0]) + string("Ranger") + bytes([SVC_PRINT]) +
             string("Reelrun test demo: progs/\n") + bytes([SVC_SIGNONNUM, 3]))
    blocks = [first, second, third]
    for frame in range(1, seconds * 10 + 1):
        message = bytes([SVC_TIME]) + struct.pack("<f", frame / 10)
        message += bytes([SVC_CLIENTDATA]) + struct.pack("<hihB4BB", 0, 0, 100, 0, 0, 0, 0, 0, 1)
        for index in range(2, len(names) + 1):
            message += bytes([U_SIGNAL | U_ORIGIN2, index]) + struct.pack("<h", frame * 8)
        blocks.append(message)
    blocks.append(bytes([SVC_PRINT]) + string("Reelrun test demo: the end\n"))
    blocks.append(bytes([SVC_DISCONNECT]))
    return b"-1\n" + b"".join(block(message) for message in blocks)


QW_SVC_STUFFTEXT, QW_SVC_PACKETENTITIES = 9, 47
QW_U_ORIGIN2, QW_U_MOREBITS, QW_U_MODEL = 1 << 10, 1 << 15, 1 << 2


def quakeworld_signon(names, after_game_dir, version):
    """The messages that begin a QuakeWorld game: the server data (protocol 28; `after_game_dir`
    is the player number in a client's demo, the demo's time in a multi-view one) with the full
    server info naming `version`, the sound and model lists (`names`), the first player's user
    info, the baselines of an entity for each model with a print, and "skins", which ends the
    sign-on."""
    serverdata = (bytes([QW_SVC_SERVERDATA]) + struct.pack("<ii", 28, 1) + string("qw") +
                  after_game_dir + string("Reelrun test") +
                  struct.pack("<10f", 800, 100, 320, 500, 10, 0.7, 10, 4, 1, 1) +
                  bytes([QW_SVC_STUFFTEXT]) +
                  string('fullserverinfo "\\*version\\%s\\maxclients\\8"\n' % version))
    modellist = (bytes([QW_SVC_MODELLIST, 0]) + b"".join(string(n) for n in names) +
                 bytes([0, 0]))
    baselines = b""
    for index in range(2, len(names) + 1):
        baselines += bytes([SVC_SPAWNBASELINE]) + struct.pack("<hBBBB", index, index, 0, 0, 0)
        baselines += struct.pack("<hBhBhB", index * 64, 0, 0, 0, 16, 0)
    player = (bytes([QW_SVC_UPDATEUSERINFO, 0]) + struct.pack("<i", 1) +
              string("\\name\\Ranger\\team\\red"))
    start = (player + baselines + bytes([SVC_PRINT, 2]) + string("Reelrun test demo: progs/\n") +
             bytes([QW_SVC_STUFFTEXT]) + string("skins\n"))
    return [serverdata, bytes([QW_SVC_SOUNDLIST, 0, 0, 0]), modellist, start]


def quakeworld_entities(names, step):
    """The entities of the models moving: a full update, each from its baseline."""
    entities = b""
    for index in range(2, len(names) + 1):
        entities += struct.pack("<HBB", QW_U_MOREBITS | QW_U_ORIGIN2 | index, QW_U_MODEL, index)
        entities += struct.pack("<h", step * 8)
    return bytes([QW_SVC_PACKETENTITIES]) + entities + b"\0\0"


def quakeworld_demo(level, models, seconds=3):
    """A QuakeWorld demo as a 2.20 client records it: frames of a time and a type; type 1 a
    sequenced network message (two sequence numbers, then the message), type 0 the client's move.
    First the sign-on; then a move and the entities a tenth of a second apart; then a print and
    the final frame a client writes when it stops recording."""
    sequence = 0

    def packet(time, message):
        nonlocal sequence
        sequence += 1
        body = struct.pack("<ii", sequence, sequence) + message
        return struct.pack("<fbi", time, 1, len(body)) + body

    def move(time):
        # msec, padding, the angles, forward, side and up move, buttons, impulse
        command = struct.pack("<B3x3fhhhBB", 100, 0, 0, 0, 0, 0, 0, 0, 0)
        return struct.pack("<fb", time, 0) + command + struct.pack("<3f", 0, 0, 0)

    names = ["maps/%s.bsp" % level, "*1"] + models
    frames = b"".join(packet(0.1, message)
                      for message in quakeworld_signon(names, bytes([0]), "2.20"))
    for step in range(1, seconds * 10 + 1):
        time = 0.1 + step / 10
        frames += move(time) + packet(time, quakeworld_entities(names, step))
    end = 0.2 + seconds
    frames += packet(end, bytes([SVC_PRINT, 2]) + string("Reelrun test demo: the end\n"))
    final = struct.pack("<i", -1) + bytes([SVC_DISCONNECT]) + b"EndOfDemo\0"
    return frames + struct.pack("<fbi", end, 1, len(final)) + final


def multiview_demo(level, models, seconds=3, standard_end=True):
    """A multi-view demo as MVDSV records a match (ezQuake's and MVDSV's protocol.h and
    cl_demo.c): frames of the milliseconds since the frame before, a type (6: to every player)
    and a message with its length, without sequence numbers. The sign-on (the server data holds
    the demo's time where a client's demo has the player number); then the entities a tenth of a
    second apart; then a print and the disconnect the server writes when it stops recording (or,
    without the standard end, both in one last message)."""
    dem_all = 6

    def frame(milliseconds, message):
        return bytes([milliseconds, dem_all]) + struct.pack("<i", len(message)) + message

    names = ["maps/%s.bsp" % level, "*1"] + models
    frames = b"".join(frame(0, message)
                      for message in quakeworld_signon(names, struct.pack("<f", 0), "MVDSV 0.36"))
    for step in range(1, seconds * 10 + 1):
        frames += frame(100, quakeworld_entities(names, step))
    the_end = bytes([SVC_PRINT, 2]) + string("Reelrun test demo: the end\n")
    disconnect = bytes([SVC_DISCONNECT]) + string("EndOfDemo")
    if not standard_end:
        return frames + frame(100, the_end + disconnect)
    return frames + frame(100, the_end) + frame(0, disconnect)


def multiview_demo_models(data):
    """The models a multi-view demo's model lists name, in order (the map first)."""
    models, at = [], 0
    while at + 2 <= len(data):
        kind = data[at + 1] & 7
        at += 2
        if kind == 2:  # sequence numbers
            at += 8
            continue
        if kind == 3:  # the players a message is for
            at += 4
        if kind == 5 or kind == 0 or at + 4 > len(data):
            break
        (length,) = struct.unpack_from("<i", data, at)
        message, at = data[at + 4:at + 4 + length], at + 4 + length
        if message[:1] == bytes([QW_SVC_MODELLIST]):
            models += read_strings(message, 2)[0]
    return models


def read_strings(message, pos):
    names = []
    while True:
        end = message.index(b"\0", pos)
        text, pos = message[pos:end].decode("latin-1"), end + 1
        if not text:
            return names, pos
        names.append(text)


def quake_demo_models(data):
    """The models a Quake demo's server info names, in order (the map first)."""
    at = data.index(b"\n") + 1
    while at + 16 <= len(data):
        (length,) = struct.unpack_from("<i", data, at)
        message, at = data[at + 16:at + 16 + length], at + 16 + length
        for protocol in (15, 666, 999):
            found = message.find(bytes([SVC_SERVERINFO]) + struct.pack("<i", protocol))
            if found >= 0:
                pos = found + 5 + (4 if protocol == 999 else 0) + 2
                pos = message.index(b"\0", pos) + 1
                return read_strings(message, pos)[0]
    return []


def quakeworld_demo_models(data):
    """The models a QuakeWorld demo's model lists name, in order (the map first)."""
    models, at = [], 0
    while at + 5 <= len(data):
        kind = data[at + 4]
        if kind == 0:  # the client's move: the command (24 bytes) and the view angles
            at += 5 + 24 + 12
        elif kind == 2:  # sequence numbers
            at += 5 + 8
        elif kind == 1:
            (length,) = struct.unpack_from("<i", data, at + 5)
            message, at = data[at + 9:at + 9 + length], at + 9 + length
            if len(message) > 8 and message[8] == QW_SVC_MODELLIST:
                names, _ = read_strings(message, 10)
                models += names
        else:
            break
    return models


def files_for_models(folder, models, write_map=None, model_suffix=".mdl", write_model=None):
    """The map and the models that `models` names, as files relative to the game folder: a map
    with as many inline models as the list names, and each model; Quake's formats unless others
    are given."""
    write_map, write_model = write_map or bsp, write_model or mdl
    inline = sum(1 for name in models if name.startswith("*"))
    files = {}
    for name in models:
        if name.endswith(".bsp"):
            files[folder + "/" + name] = write_map(inline)
        elif name.endswith(model_suffix):
            files[folder + "/" + name] = write_model()
        elif name.endswith(".spr"):
            files[folder + "/" + name] = sprite()
    return files
