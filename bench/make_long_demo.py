#!/usr/bin/env python3
"""Writes a Quake demo of about SIZE MiB: the busy level of the tests (sounds, temporary entities,
entities moving and animating, the player's state changing), its minute of frames repeated until
the size is reached, then the demo's end.

    make_long_demo.py OUT SIZE_MIB
"""
import pathlib
import struct
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "engines"))
import quake_action_demo  # noqa: E402
import quake_data  # noqa: E402


def blocks(demo):
    """The demo's first line, and its blocks (length, view angles, message) as they are."""
    at = demo.index(b"\n") + 1
    first_line, found = demo[:at], []
    while at < len(demo):
        (length,) = struct.unpack_from("<i", demo, at)
        found.append(demo[at:at + 16 + length])
        at += 16 + length
    return first_line, found


def main():
    out, size = pathlib.Path(sys.argv[1]), int(sys.argv[2]) << 20
    first_line, parts = blocks(quake_action_demo.action_demo("e1m1", quake_data.RECORDING_MODELS,
                                                             seconds=60))
    sign_on, frames, end = parts[:3], b"".join(parts[3:-2]), b"".join(parts[-2:])
    with out.open("wb") as demo:
        demo.write(first_line + b"".join(sign_on))
        written = demo.tell()
        while written + len(frames) + len(end) <= size:
            demo.write(frames)
            written += len(frames)
        demo.write(end)


if __name__ == "__main__":
    main()
