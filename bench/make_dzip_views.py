#!/usr/bin/env python3
"""Writes a DZip archive (version 3) holding COUNT copies of a demo as a co-op run's views,
view0.dem to viewN.dem, each stored as it is (DZip's type 8), for the chooser's benchmark of a .dz
inside a zip. Layout: the 12-byte header ("DZ", version 3.0, the directory's offset, the number of
entries), the files' data, then the directory: per file 32 bytes (offset, packed size, size, the
name's length with its zero, files inside, checksum: CRC-32 without the final inversion, type,
unused, packed form's size) and its name.

    make_dzip_views.py OUT DEMO COUNT
"""
import struct
import sys
import zlib


def main():
    out, demo, count = sys.argv[1], open(sys.argv[2], "rb").read(), int(sys.argv[3])
    checksum = zlib.crc32(demo) ^ 0xFFFFFFFF
    data, directory = b"", b""
    for view in range(count):
        name = b"view%d.dem\0" % view
        offset = 12 + len(data)
        directory += struct.pack("<IIIHHIIII", offset, len(demo), len(demo), len(name), 0,
                                 checksum, 8, 0, len(demo)) + name
        data += demo
    with open(out, "wb") as archive:
        archive.write(b"DZ\x03\x00" + struct.pack("<II", 12 + len(data), count) + data + directory)


if __name__ == "__main__":
    main()
