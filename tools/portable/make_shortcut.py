#!/usr/bin/env python3
"""Writes a Windows shortcut (.lnk, [MS-SHLLINK]) that names its target relative to the folder the
shortcut is in, so that it works wherever the portable zip is unpacked.

   make_shortcut.py OUTPUT.lnk TARGET [ARGUMENTS] [DESCRIPTION]

The link has no absolute target (no item ID list, no link info): the shell takes the relative
path from the shortcut's own folder."""
import struct
import sys

LINK_CLSID = bytes.fromhex("0114020000000000c000000000000046")
HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR, HAS_ARGUMENTS, IS_UNICODE = 0x4, 0x8, 0x10, 0x20, 0x80
SW_SHOWNORMAL = 1


def string_data(text):
    encoded = text.encode("utf-16-le")
    return struct.pack("<H", len(encoded) // 2) + encoded


def shortcut(target, arguments, description):
    flags = HAS_NAME | HAS_RELATIVE_PATH | HAS_WORKING_DIR | HAS_ARGUMENTS | IS_UNICODE
    header = struct.pack("<I16sII8s8s8sIiIHHII", 0x4C, LINK_CLSID, flags, 0, bytes(8), bytes(8),
                         bytes(8), 0, 0, SW_SHOWNORMAL, 0, 0, 0, 0)
    assert len(header) == 0x4C
    # The order [MS-SHLLINK] 2.4 gives: name, relative path, working folder, arguments.
    strings = (string_data(description) + string_data(".\\" + target) + string_data(".") +
               string_data(arguments))
    return header + strings + struct.pack("<I", 0)  # the terminal block


def main():
    output, target = sys.argv[1], sys.argv[2]
    arguments = sys.argv[3] if len(sys.argv) > 3 else ""
    description = sys.argv[4] if len(sys.argv) > 4 else ""
    with open(output, "wb") as link:
        link.write(shortcut(target, arguments, description))


if __name__ == "__main__":
    main()
