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

TEMPLATES = {
    "dem-cfg.txt": b"// Reelrun: play the staged demo.\r\nplaydemo tempdemo\r\n",
    "qwd-cfg.txt": b"// Reelrun: play the staged demo.\r\nplaydemo tempdemo\r\n",
    # Quake II runs the "nextserver" variable when a demo or cinematic ends.
    "dm2-cfg.txt": b"// Reelrun: play the staged demo, then quit.\r\n"
                   b"set nextserver quit\r\ndemomap tempdemo.dm2\r\n",
    "cin-cfg.txt": b"// Reelrun: play the staged cinematic, then quit. Cinematics are looked up\r\n"
                   b"// in video/, the staged one lies one folder up.\r\n"
                   b"set nextserver quit\r\nmap ../tempdemo.cin\r\n",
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
    """Replaces a QuakeWorld demo's final frame from its second byte on (the last 19 bytes).
    Frame: float time, byte 1 (a network message follows), int32 length, message. The time's low
    byte stays the demo's own; the block's three high bytes of zero make the time tiny, so the
    frame is read at once. Message (24 bytes): six svc_nop (1), svc_stufftext (9) "quit\\n", and
    svc_disconnect (2) "EndOfDemo": the demo ends as recorded and the client then quits."""
    message = bytes([1] * 6) + bytes([9]) + b"quit\n\0" + bytes([2]) + b"EndOfDemo\0"
    assert len(message) == 24
    block = b"\0\0\0" + bytes([1]) + struct.pack("<i", len(message)) + message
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
