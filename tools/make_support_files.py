#!/usr/bin/env python3
"""Writes the support files that Reelrun copies into a game's folders (data/), byte for byte
reproducibly. data/README.md describes each file and its layout."""
import pathlib
import struct

DATA = pathlib.Path(__file__).resolve().parent.parent / "data"

# Quake's and Hexen II's start-up script without the attract-mode demo loop, so that the demo named
# on the command line is the first thing the game plays.
STARTUP_SCRIPT = (
    b"// Reelrun: start-up without the game's own demo loop.\r\n"
    b"exec default.cfg\r\n"
    b"exec config.cfg\r\n"
    b"exec autoexec.cfg\r\n"
    b"stuffcmds\r\n"
)

# Quake II opens a demo as demos/ + its name and a cinematic as video/ + its name, where the
# staged files lie. "map" and "demomap" empty the nextserver variable, so it is set after them;
# the server runs it when the demo or cinematic ends, and "quit" ends the game.
#
# Quake and Hexen II quit through their demo loop: when a demo ends with the server's disconnect,
# the engine runs "playdemo " + the next name of the "startdemos" list (CL_NextDemo), and splits
# that text into commands at each ';' like any other. Names are kept to 15 characters, so the last
# one calls an alias. The script plays the demo first, so that "startdemos" only keeps the list
# and stops the loop, as it does while a demo plays: it then neither opens a menu (Ironwail's
# always queues its main menu when it starts the loop, QuakeSpasm's own mode opens the menu
# instead of a demo) nor plays anything itself. "demos" restarts the loop at the second name in
# every engine, the staged demo again, and Ironwail, which goes on with the loop at a demo's end
# only after a demo the loop started, goes on as the others do. An engine that skips both while a
# script runs still plays the demo, and stays. In the alias, "disconnect" leaves the finished
# demo, so that Hexen II quits without asking; Quake asks "really quit?" unless its console is
# open, so a first "quit" that only opens that question is followed by "toggleconsole", which
# opens the console over it, and a second "quit".
QUAKE_QUITS_AT_THE_END = (
    b"// Reelrun: play the staged demo, then quit when it ends.\r\n"
    b'alias reelrun_quit "disconnect;quit;toggleconsole;quit"\r\n'
    b"playdemo tempdemo\r\n"
    b'startdemos tempdemo tempdemo ";reelrun_quit"\r\n'
    b"demos\r\n"
)

# Each playback script, by the name it has beside the program: "<type>-cfg.txt" quits the game when
# the demo ends, "<type>-stay-cfg.txt" leaves the player in the game. A QuakeWorld demo has one
# script for both: the end block (qwdloop.bin) is what makes the client quit.
TEMPLATES = {
    "dem-cfg.txt": QUAKE_QUITS_AT_THE_END,
    "dem-stay-cfg.txt": b"// Reelrun: play the staged demo.\r\nplaydemo tempdemo\r\n",
    "qwd-cfg.txt": b"// Reelrun: play the staged demo.\r\nplaydemo tempdemo\r\n",
    # A multi-view demo quits through the frame Reelrun writes over the staged copy's final frame.
    # One that ends otherwise quits through the alias f_demoend, which today's QuakeWorld clients
    # run when a demo ends; it is set only when the player has none ("if_exists", ezQuake), and as
    # "tempalias", which the client never saves in the player's settings.
    "mvd-cfg.txt": b"// Reelrun: play the staged multi-view demo, then quit when it ends.\r\n"
                   b'if_exists alias f_demoend "" "tempalias f_demoend quit"\r\n'
                   b"playdemo tempdemo.mvd\r\n",
    "mvd-stay-cfg.txt": b"// Reelrun: play the staged multi-view demo.\r\nplaydemo tempdemo.mvd\r\n",
    "dm2-cfg.txt": b"// Reelrun: play the staged demo, then quit.\r\n"
                   b"demomap tempdemo.dm2\r\nset nextserver quit\r\n",
    "dm2-stay-cfg.txt": b"// Reelrun: play the staged demo.\r\ndemomap tempdemo.dm2\r\n",
    # A Quake II multi-view demo: Q2PRO stays at the end of its play list, moving the viewer to its
    # waiting room with a "changing", which runs cl_changemapcmd, as each of the demo's map changes
    # does. The launcher sets reelrun_levels to the demo's levels: the change after the last quits.
    "mvd2-cfg.txt": b"// Reelrun: play the staged multi-view demo, then quit after its last level.\r\n"
                    b'set cl_changemapcmd "dec reelrun_levels; if $reelrun_levels == 0 then quit"\r\n'
                    b"mvdplay tempdemo.mvd2\r\n",
    "mvd2-stay-cfg.txt": b"// Reelrun: play the staged multi-view demo.\r\nmvdplay tempdemo.mvd2\r\n",
    "cin-cfg.txt": b"// Reelrun: play the staged cinematic, then quit.\r\n"
                   b"map tempdemo.cin\r\nset nextserver quit\r\n",
    "cin-stay-cfg.txt": b"// Reelrun: play the staged cinematic.\r\nmap tempdemo.cin\r\n",
}

def pak(files):
    """A Quake pak: "PACK", directory offset, directory length; the file data; then 64-byte
    directory entries (56-byte zero-padded name, offset, length), all integers little-endian."""
    body = b""
    entries = b""
    offset = 12
    for name, data in files:
        entries += struct.pack("<56sii", name.encode("ascii"), offset, len(data))
        body += data
        offset += len(data)
    return b"PACK" + struct.pack("<ii", 12 + len(body), len(entries)) + body + entries


def loop_block():
    """Replaces a QuakeWorld demo's standard final frame from its length field on (the last 19
    bytes; the frame's time and type byte 1 stay). Length (int32), then the message: a sequenced
    packet, so that the client parses it as server commands: sequence and acknowledgement
    0x40000000 (above any sequence a recording reaches, so it is never discarded as stale, and far
    from overflowing), two svc_nop (1), svc_stufftext (9) "quit\\n", and svc_disconnect (2)
    "EndOfDemo" as the demo's own end. The stuffed quit runs after the frame; a client that refuses
    it still ends the demo on the disconnect."""
    sequence = struct.pack("<ii", 0x40000000, 0x40000000)
    message = sequence + bytes([1, 1, 9]) + b"quit\n\0" + bytes([2]) + b"EndOfDemo\0"
    block = struct.pack("<i", len(message)) + message
    assert len(block) == 32
    return block


def main():
    for name, text in TEMPLATES.items():
        (DATA / name).write_bytes(text)
    (DATA / "rr-file1.bak").write_bytes(pak([("quake.rc", STARTUP_SCRIPT)]))
    (DATA / "rr-file2.bak").write_bytes(STARTUP_SCRIPT)
    (DATA / "qwdloop.bin").write_bytes(loop_block())


if __name__ == "__main__":
    main()
