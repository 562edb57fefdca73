#!/usr/bin/env python3
"""Checks the include graph of the sources against the one table of rooms.

Every quoted #include in the source folders (tests/, bench/ and build
folders aside) must name exactly one file of the tree, by its bare name or
by a path ending, and the includer's room must be allowed to stand on the
included file's room. A room is a folder named in ROOMS; a file belongs to
the longest such folder it lies in. CMake's include paths stop most wrong
includes; this catches those a transitive PUBLIC path lets through.

    scripts/check_includes.py [ROOT]     exit 0 clean, 1 with faults listed
"""

import os
import re
import sys

# What each room may include besides its own files, directly; the rooms
# below those it names come with them. The layers, lowest first, then the
# window's rooms, then the programs' own folders on top.
ROOMS = {
    "base": [],
    "sensor": ["base"],
    "hid": ["base"],
    "sim": ["hid", "sensor", "base"],
    "link": ["hid", "sensor", "base"],
    "readings": ["link"],
    "store": ["readings"],
    "formats": ["store", "readings"],
    "alarms": ["readings"],
    "monitoring": ["alarms", "formats", "store", "readings"],
    # The window, in rooms; each stands on the monitor core and below.
    "window/widgets": ["monitoring"],
    "window/shared": ["monitoring"],
    "window/shell": ["monitoring"],
    "window/chart": ["window/shared", "monitoring"],
    "window/level": ["window/chart", "window/widgets", "window/shared", "monitoring"],
    "window/history": ["window/level", "window/chart", "window/widgets", "window/shared",
                       "monitoring"],
    # Not the history window: the form loads it as a module, through
    # window/shared/history_view.h.
    "window/main_form": ["window/shell", "window/widgets", "window/shared", "monitoring"],
    # The programs' shared parts, then each program's own folder on them.
    "app/entry": ["monitoring"],
    "app/fleet": ["app/entry", "monitoring", "sim"],
    "app/probe": ["app/fleet", "app/entry", "monitoring"],
    "app/exporter/prometheus": ["app/entry", "monitoring"],
    "app/exporter/mqtt": ["app/entry", "monitoring"],
    "app/exporter": ["app/exporter/prometheus", "app/exporter/mqtt", "app/fleet", "app/entry",
                     "monitoring"],
    "app/monitor": ["app/entry", "window/main_form"],
    "app/demo": ["app/entry", "window/main_form", "sim"],
    # The programs' mains: any room.
    "app": ["app/probe", "app/exporter", "app/monitor", "app/demo", "window/main_form",
            "sim"],
}

# Folders that hold no sources of the program.
SKIP_TOP = {"tests", "bench", "docs", "packaging", "cmake", "scripts", ".ci", ".git",
            ".cache"}
SOURCE_EXT = (".h", ".hpp", ".cpp", ".cc", ".c")
# Headers the build writes (AUTOUIC's forms, CMake's configured files).
GENERATED = re.compile(r"^ui_[a-z0-9_]+\.h$|\.h\.in$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def closure(rooms):
    allowed = {}

    def below(room, seen):
        for dep in rooms[room]:
            if dep not in seen:
                seen.add(dep)
                below(dep, seen)
        return seen

    for room in rooms:
        allowed[room] = below(room, {room})
    return allowed


def room_of(path, rooms):
    folder = os.path.dirname(path)
    while folder:
        if folder in rooms:
            return folder
        folder = os.path.dirname(folder)
    return None


def source_files(root):
    for top in sorted(os.listdir(root)):
        full = os.path.join(root, top)
        if not os.path.isdir(full) or top in SKIP_TOP or top.startswith("build"):
            continue
        for folder, dirs, files in os.walk(full):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_EXT):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def check(root, rooms=ROOMS):
    faults = []
    for room, deps in rooms.items():
        for dep in deps:
            if dep not in rooms:
                faults.append(f"table: {room} names {dep}, which is no room")
    if faults:
        return faults
    allowed = closure(rooms)
    files = list(source_files(root))
    by_name = {}
    for path in files:
        by_name.setdefault(os.path.basename(path), []).append(path)
    for name, paths in sorted(by_name.items()):
        if len(paths) > 1 and name.endswith((".h", ".hpp")):
            faults.append(f"{name} names {len(paths)} files: {', '.join(paths)}")
    for path in files:
        room = room_of(path, rooms)
        if room is None:
            faults.append(f"{path}: its folder is in no room of the table")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                wanted = match.group(1)
                where = f"{path}:{number}: \"{wanted}\""
                hits = [p for p in by_name.get(os.path.basename(wanted), [])
                        if p == wanted or p.endswith("/" + wanted)]
                if not hits:
                    if not GENERATED.search(os.path.basename(wanted)):
                        faults.append(f"{where} is no file of the sources")
                    continue
                if len(hits) > 1:
                    continue  # said above, once for the name
                target = room_of(hits[0], rooms)
                if target not in allowed[room]:
                    faults.append(f"{where} ({target}) is not below {room}")
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    faults = check(os.path.abspath(root))
    for fault in faults:
        print(fault)
    print(f"include graph: {len(faults)} fault(s)")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
