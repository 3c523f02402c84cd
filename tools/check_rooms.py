#!/usr/bin/env python3
"""Checks that each room includes only the rooms below it (README, "Layout"), and that no room
but platform/ includes a toolkit's or the system's window headers.

Prints each include that reaches up or sideways, and exits 1 when there is one."""
import pathlib
import re
import sys

# Each room and the rooms it may include, besides itself.
BELOW = {
    "platform": set(),
    "core": {"platform"},
    "archives": {"core", "platform"},
    "games": {"core", "platform"},
    "demos": {"archives", "core", "platform"},
    "launchers": {"demos", "games", "archives", "core", "platform"},
    "dialogs": {"games", "core", "platform"},
    "library": {"demos", "games", "archives", "core", "platform"},
    "app": {"launchers", "dialogs", "library", "demos", "games", "archives", "core", "platform"},
    # The entry points: the system's start-up, then the hand-over to the program.
    "programs": {"app", "launchers", "dialogs", "library", "demos", "games", "archives", "core",
                 "platform"},
}

# The toolkits' and the system's window headers: only platform/ draws windows.
TOOLKIT_HEADER = re.compile(r'#include <(windows\.h|windowsx\.h|commctrl\.h|commdlg\.h|shellapi\.h|'
                            r'shlobj\.h|gtk/|gdk/|glib)')

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
faults = []
for room, allowed in BELOW.items():
    for path in sorted((root / room).rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        name = path.relative_to(root).as_posix()
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            if room != "platform" and TOOLKIT_HEADER.match(line):
                faults.append(f"{name}:{number}: a toolkit's header outside platform/: {line}")
            match = re.match(r'#include "([a-z_0-9]+)/', line)
            if match and match.group(1) != room and match.group(1) not in allowed:
                faults.append(f"{name}:{number}: {room}/ includes {match.group(1)}/")
print("\n".join(faults) if faults else "every room includes only the rooms below it")
sys.exit(1 if faults else 0)
