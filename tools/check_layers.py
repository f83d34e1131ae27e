#!/usr/bin/env python3
"""Refuses includes that run upward or sideways across the source layers.

Each tree (engine/, app/) has a rules table: a layer folder and the folders
below it that it may include. A folder may always include itself; a folder
outside the table (tests, the tree's root files) is not checked. An include
is read as "folder/file.h" relative to the tree; a plain "file.h" is taken
from the including file's own folder when it exists there, else it is not a
folder of the tree (the engine's vxeng_api.h, system headers) and passes.

  check_layers.py            check every tree, print file:line of each fault
  check_layers.py --edges    list the include edges between folders (counts)
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The engine, bottom to top (docs/ARCHITECTURE.md): operating-system
# stand-ins; the base every class leans on (errors and the hand-over to
# callers, streams, search paths, the settings store, the engine state, the
# GL call layer); shapes' geometry; the scene tables and their classes;
# pictures (colours, lights, textures, views, the frame); whole files and
# foreign formats; the start and stop of the whole engine. vxeng_api.h, at
# the tree's root, includes nothing of the engine and every layer may
# include it. A lower class that needs a higher one calls through a hook
# table declared below and filled in from above.
ENGINE = {
    "platform": [],
    "base": ["platform"],
    "geometry": ["base", "platform"],
    "scene": ["geometry", "base", "platform"],
    "render": ["scene", "geometry", "base", "platform"],
    "exchange": ["render", "scene", "geometry", "base", "platform"],
    "api": ["exchange", "render", "scene", "geometry", "base", "platform"],
    # The video module, a library of its own that the engine loads when a
    # recording starts: it knows only the interface it shares with the
    # engine (platform/video_module.h).
    "video": ["platform"],
}

# The main program, bottom to top. platform/ stands in for the operating
# system and the desktop and holds the engine binding; core/ holds the state,
# the edit road, settings, helpers and the hooks through which the main
# window and the forms meet. Among the forms: dialogs/ are the small shared
# forms the others open; shapes/ and walk/ use only those; materials/ hosts
# the walk panel in its palette; hierarchy/ opens the palette's drags, the
# texture dialogs and the timeline editor. mainwindow/ installs them all.
APP = {
    "platform": [],
    "core": ["platform"],
    "dialogs": ["core", "platform"],
    "shapes": ["dialogs", "core", "platform"],
    "walk": ["dialogs", "core", "platform"],
    "materials": ["walk", "dialogs", "core", "platform"],
    "hierarchy": ["materials", "walk", "dialogs", "core", "platform"],
    "mainwindow": ["hierarchy", "materials", "walk", "shapes", "dialogs", "core", "platform"],
}

TREES = {"engine": ENGINE, "app": APP}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCES = (".h", ".hpp", ".cpp", ".cc", ".c")


def includes(tree):
    """Yields (path, line number, including folder, included folder, text)."""
    base = os.path.join(ROOT, tree)
    for folder, _dirs, files in sorted(os.walk(base)):
        rel = os.path.relpath(folder, base)
        layer = "" if rel == "." else rel.split(os.sep)[0]
        for name in sorted(files):
            if not name.endswith(SOURCES):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = m.group(1)
                    if "/" in target:
                        parts = os.path.normpath(os.path.join(rel, target)).split(os.sep) \
                            if target.startswith("..") else target.split("/")
                        to = parts[0]
                    elif os.path.exists(os.path.join(folder, target)):
                        to = layer
                    else:
                        continue
                    yield path, number, layer, to, target


def check():
    faults = 0
    for tree, rules in TREES.items():
        for path, number, layer, to, target in includes(tree):
            if layer not in rules or to == layer or to not in rules:
                continue
            if to not in rules[layer]:
                faults += 1
                print(f"{os.path.relpath(path, ROOT)}:{number}: {tree}/{layer} may not "
                      f'include "{target}" ({tree}/{to} is not below it)')
    return 1 if faults else 0


def edges():
    for tree in TREES:
        counts = {}
        for _path, _number, layer, to, _target in includes(tree):
            if layer != to:
                counts[(layer, to)] = counts.get((layer, to), 0) + 1
        for (layer, to), n in sorted(counts.items()):
            print(f"{tree}: {layer or '(root)'} -> {to}: {n}")
    return 0


if __name__ == "__main__":
    sys.exit(edges() if "--edges" in sys.argv[1:] else check())
