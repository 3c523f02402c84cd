"""A Quake demo of a busy level: most of the messages a server sends in play (sounds, temporary
entities, particles, damage, statistics, the player's state changing in every field, entities
turning up, moving, animating, changing model and going away, some sent out of order), in Quake's
protocol (15) or FitzQuake's (666, with its larger numbers, alpha and the player's extra fields).
Message layouts as Quake's and QuakeSpasm's cl_parse.c read them."""
import struct

from quake_data import string

SVC = dict(updatestat=3, sound=6, time=7, print=8, stufftext=9, setangle=10, serverinfo=11,
           lightstyle=12, updatename=13, updatefrags=14, clientdata=15, stopsound=16,
           updatecolors=17, particle=18, damage=19, spawnstatic=20, spawnbaseline=22,
           temp_entity=23, signonnum=25, centerprint=26, killedmonster=27, foundsecret=28,
           spawnstaticsound=29, cdtrack=32, disconnect=2, setview=5, spawnbaseline2=42,
           spawnstatic2=43, spawnstaticsound2=44)
# Entity update bits.
(U_MOREBITS, U_ORIGIN1, U_ORIGIN2, U_ORIGIN3, U_ANGLE2, U_NOLERP, U_FRAME, U_SIGNAL, U_ANGLE1,
 U_ANGLE3, U_MODEL, U_COLORMAP, U_SKIN, U_EFFECTS, U_LONGENTITY, U_EXTEND1) = (1 << i for i in range(16))
U_ALPHA, U_FRAME2, U_MODEL2, U_LERPFINISH = 1 << 16, 1 << 17, 1 << 18, 1 << 19
# Client data bits.
(SU_VIEWHEIGHT, SU_IDEALPITCH, SU_PUNCH1, SU_PUNCH2, SU_PUNCH3, SU_VELOCITY1, SU_VELOCITY2,
 SU_VELOCITY3) = (1 << i for i in range(8))
SU_ITEMS, SU_ONGROUND, SU_INWATER, SU_WEAPONFRAME, SU_ARMOR, SU_WEAPON = (1 << i for i in range(9, 15))
SU_EXTEND1, SU_WEAPON2, SU_ARMOR2, SU_AMMO2, SU_SHELLS2 = 1 << 15, 1 << 16, 1 << 17, 1 << 18, 1 << 19
SU_EXTEND2, SU_WEAPONFRAME2, SU_WEAPONALPHA = 1 << 23, 1 << 24, 1 << 25
SND_VOLUME, SND_ATTENUATION, SND_LARGEENTITY, SND_LARGESOUND = 1, 2, 8, 16
B_LARGEMODEL, B_LARGEFRAME, B_ALPHA = 1, 2, 4
FAR_ENTITY = 300  # needs the long entity number


def message(name, *fields):
    return bytes([SVC[name]]) + b"".join(fields)


def entity_update(protocol, number, bits, fields):
    bits |= U_SIGNAL
    if number > 255:
        bits |= U_LONGENTITY
    if bits & 0xffff00:
        bits |= U_MOREBITS
    if bits & 0xff0000:
        bits |= U_EXTEND1
    head = bytes([bits & 0xff])
    if bits & U_MOREBITS:
        head += bytes([bits >> 8 & 0xff])
    if bits & U_EXTEND1:
        head += bytes([bits >> 16 & 0xff])
    head += struct.pack("<H", number) if bits & U_LONGENTITY else bytes([number])
    return head + fields


def client_data(protocol, frame):
    """The player's state: moving, taking hits, firing, picking things up."""
    bits = SU_ITEMS | SU_WEAPON
    fields = b""
    view_height = 22 if frame % 7 else 12  # crouched into water now and then
    if view_height != 22:
        bits |= SU_VIEWHEIGHT
        fields += bytes([view_height])
    if frame % 5 == 0:
        bits |= SU_IDEALPITCH | SU_PUNCH1
        fields += struct.pack("<bb", -10, -2)
    for axis, bit in enumerate((SU_VELOCITY1, SU_VELOCITY2, SU_VELOCITY3)):
        speed = (frame * (axis + 3)) % 40 - 20
        if speed:
            bits |= bit
            fields += struct.pack("<b", speed)
    fields += struct.pack("<i", 0x4001 | (0x10 << (frame // 10 % 20)))  # items picked up
    if frame % 3:
        bits |= SU_ONGROUND
    if frame % 7 == 0:
        bits |= SU_INWATER
    weapon_frame = frame % 6
    if protocol == 666 and frame > 20:
        bits |= SU_WEAPONFRAME2
    if weapon_frame or bits & SU_WEAPONFRAME2:
        bits |= SU_WEAPONFRAME
    bits |= SU_ARMOR
    shells = 250 + frame * 2 if protocol == 666 else 200 + frame  # past 255 in FitzQuake's
    tail = bytes([weapon_frame]) if bits & SU_WEAPONFRAME else b""
    tail += bytes([(200 - frame) & 0xff, 2])  # armor, weapon model
    tail += struct.pack("<h", 100 - frame * 3)
    # The current weapon's ammunition (the shotgun's shells), shells, nails, rockets, cells, and
    # the weapon.
    tail += bytes([shells & 0xff, shells & 0xff, 30, (40 - frame) % 256, 5, 1])
    extra = b""
    if protocol == 666 and shells > 255:
        bits |= SU_AMMO2 | SU_SHELLS2
        extra += bytes([shells >> 8, shells >> 8])
    if bits & SU_WEAPONFRAME2:
        extra += bytes([1])  # weapon frames past 255
    if bits & 0xff000000:
        bits |= SU_EXTEND2
    if bits & 0xffff0000:
        bits |= SU_EXTEND1
    head = struct.pack("<H", bits & 0xffff)
    if bits & SU_EXTEND1:
        head += bytes([bits >> 16 & 0xff])
    if bits & SU_EXTEND2:
        head += bytes([bits >> 24 & 0xff])
    return message("clientdata", head, fields, tail, extra)


def sound(protocol, entity, channel, number, origin, volume=None):
    flags = (SND_VOLUME if volume is not None else 0) | SND_ATTENUATION
    if protocol == 666 and entity > 8191:
        flags |= SND_LARGEENTITY
    if protocol == 666 and number > 255:
        flags |= SND_LARGESOUND
    fields = bytes([flags]) + (bytes([volume]) if volume is not None else b"") + bytes([64])
    if flags & SND_LARGEENTITY:
        fields += struct.pack("<HB", entity, channel)
    else:
        fields += struct.pack("<H", entity << 3 | channel)
    fields += struct.pack("<H", number) if flags & SND_LARGESOUND else bytes([number])
    return message("sound", fields, struct.pack("<3h", *origin))


def action_demo(level, models, protocol=15, seconds=3):
    def block(payload, angles=(0.0, 0.0, 0.0)):
        return struct.pack("<i3f", len(payload), *angles) + payload
    names = ["maps/%s.bsp" % level, "*1"] + models
    sounds = ["weapons/rocket1i.wav", "player/plyrjmp8.wav", "misc/water1.wav"]
    serverinfo = message("serverinfo", struct.pack("<iBB", protocol, 4, 1), string("Reelrun action"),
                         b"".join(string(n) for n in names), b"\0", b"".join(string(s) for s in sounds),
                         b"\0")
    first = (serverinfo + message("cdtrack", bytes([2, 2])) + message("setview", struct.pack("<h", 1)) +
             message("signonnum", bytes([1])))
    entities = list(range(2, len(names) + 1)) + [FAR_ENTITY]
    second = b""
    for index in entities:
        model = index if index <= len(names) else 3
        placement = struct.pack("<hBhBhB", index * 64, 0, -32, 64, 16, 128)
        if protocol == 666 and index % 3 == 0:
            bits = B_LARGEMODEL | B_LARGEFRAME | (B_ALPHA if index % 2 else 0)
            second += message("spawnbaseline2", struct.pack("<hBhhBB", index, bits, model, 356 + index, 1, 0),
                              placement, bytes([128]) if bits & B_ALPHA else b"")
        else:
            second += message("spawnbaseline", struct.pack("<hBBBB", index, model, index % 4, 0, index % 2),
                              placement)
    second += message("spawnstatic", bytes([3, 0, 0, 0]), struct.pack("<hBhBhB", 8, 0, 8, 0, 8, 0))
    second += message("spawnstaticsound", struct.pack("<3hBBB", 0, 64, 0, 3, 255, 3))
    if protocol == 666:
        second += message("spawnstatic2", bytes([B_LARGEFRAME | B_ALPHA, 3]), struct.pack("<h", 300),
                          bytes([0, 0]), struct.pack("<hBhBhB", 16, 0, 16, 0, 16, 0), bytes([100]))
        second += message("spawnstaticsound2", struct.pack("<3hHBB", 0, 0, 64, 2, 200, 2))
    for style, pattern in enumerate(["m", "mmnmmommommnonmmonqnmmo", "abcdefghijklmnopqrrqponmlkjihgfedcba"]):
        second += message("lightstyle", bytes([style]), string(pattern))
    for player, name in enumerate(["Ranger", "Shub"]):
        second += message("updatename", bytes([player]), string(name))
        second += message("updatefrags", struct.pack("<Bh", player, 0))
        second += message("updatecolors", bytes([player, 0x4d]))
    second += message("signonnum", bytes([2]))
    third = (message("stufftext", string("bf\n")) + message("setangle", bytes([0, 64, 0])) +
             message("updatestat", struct.pack("<Bi", 14, 3)) + message("signonnum", bytes([3])))
    blocks = [block(first), block(second), block(third)]

    for frame in range(1, seconds * 10 + 1):
        # Late in a level a frame's time changes only the float's low bits.
        payload = message("time", struct.pack("<f", frame / 10 if frame <= 20 else 100 + frame / 72))
        payload += client_data(protocol, frame)
        # Entities in ascending order, each sent as it differs from its baseline: moving, turning,
        # animating, and some only in some frames.
        updates = []  # in the order of `entities` while all are in sight
        for index in entities:
            if index % 4 == 0 and 10 <= frame <= 14:
                continue  # out of sight for a while
            if index == FAR_ENTITY and frame < 5:
                continue  # turns up later
            bits = U_ORIGIN1 | U_ORIGIN3 | U_ANGLE2 | U_FRAME
            fields = b""
            model = index if index <= len(names) else 3
            frame_number = (frame // (1 + index % 3)) % 8
            if index % 5 == 0 and frame > 15:
                bits |= U_MODEL | U_SKIN | U_COLORMAP
            if frame % 9 == 0:
                bits |= U_NOLERP | U_EFFECTS
            wide = protocol == 666 and index % 3 == 0
            if wide:
                bits |= U_FRAME2 | U_ALPHA | U_LERPFINISH
                if index % 2:
                    bits |= U_MODEL | U_MODEL2
            if bits & U_MODEL:
                fields += bytes([(model + (frame > 15)) & 0xff])
            fields += bytes([frame_number])
            if bits & U_COLORMAP:
                fields += bytes([1])
            if bits & U_SKIN:
                fields += bytes([frame % 2])
            if bits & U_EFFECTS:
                fields += bytes([8])
            fields += struct.pack("<hB", index * 64 + frame * (index % 3 + 1) * 4, (frame * 13) & 0xff)
            fields += struct.pack("<h", 16 + (frame * 8 if frame < 12 else 96 - (frame - 12) * 5))
            if wide:
                fields += bytes([(255 - frame * 4) % 256])
                fields += bytes([1])  # frame's high byte: frames past 255
                if bits & U_MODEL2:
                    fields += bytes([1])  # model past 255
                fields += bytes([10 + frame % 3])
            updates.append(entity_update(protocol, index, bits, fields))
        if frame % 8 == 3 and protocol == 15:
            # Entities 5 and 4 out of order. (DZip 3.2 loses track of FitzQuake's longer updates
            # that follow one out of order: no archive of such a demo can be made.)
            updates[2], updates[3] = updates[3], updates[2]
        payload += b"".join(updates)
        # What happens in the frame.
        payload += sound(protocol, 1, 1 + frame % 3, 1 + frame % 3, (frame * 8, 64, 16),
                         volume=200 if frame % 2 else None)
        if protocol == 666 and frame % 4 == 0:
            payload += sound(protocol, 9000, 2, 300, (0, 0, 0))
        if frame % 6 == 0:
            payload += message("temp_entity", bytes([0]), struct.pack("<3h", frame, 8, 8))
            payload += message("temp_entity", bytes([5]), struct.pack("<h3h3h", 2, 0, 0, 0, 64, 64, 64))
            payload += message("temp_entity", bytes([12]), struct.pack("<3hBB", 32, 32, 32, 96, 8))
            payload += message("particle", struct.pack("<3h3bBB", 8, 8, 8, 1, -1, 0, 20, 73))
        if frame % 10 == 5:
            payload += message("damage", bytes([3, 10]), struct.pack("<3h", 64, 0, 0))
            payload += message("updatestat", struct.pack("<Bi", 13, frame))
            payload += message("killedmonster") + message("print", string("Shub was gibbed\n"))
        if frame == 17:
            payload += message("foundsecret") + message("centerprint", string("You found a secret area!"))
            payload += message("stopsound", struct.pack("<H", 1 << 3 | 1))
            payload += entity_update(protocol, 2, U_FRAME, bytes([7]))  # after the other messages
        blocks.append(block(payload, (frame * 1.5, frame * -2.25, 0.0)))
    blocks.append(block(message("print", string("Reelrun test demo: the end\n"))))
    blocks.append(block(message("disconnect")))
    return b"2\n" + b"".join(blocks)
