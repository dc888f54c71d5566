#!/usr/bin/env python3
"""Fails when a product source includes against the layer order, or when code outside app/
includes Qt.

Layers, first to last; a folder includes its own files and folders of later layers only:
  app . core . remote . queue, device, shared . browser, ftp . resources, platform

usage: check_includes.py SOURCE_DIR
"""
import os
import re
import sys

LAYERS = [["app"], ["core"], ["remote"], ["queue", "device", "shared"], ["browser", "ftp"],
          ["resources", "platform"]]
LAYER_OF = {folder: i for i, layer in enumerate(LAYERS) for folder in layer}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)([>"])')
QT_HEADER = re.compile(r"^(Q[A-Za-z]|Qt[A-Za-z]*/)")
ORDER = " . ".join(", ".join(layer) for layer in LAYERS)


def sources(source_dir):
    for folder in LAYER_OF:
        top = os.path.join(source_dir, folder)
        for root, _, files in os.walk(top):
            for name in sorted(files):
                if name.endswith((".h", ".hpp", ".cpp", ".cc")):
                    yield folder, os.path.join(root, name)


def problems(source_dir):
    found = []
    for folder, path in sources(source_dir):
        rel = os.path.relpath(path, source_dir)
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = m.group(2)
                where = f"{rel}:{number}: #include {m.group(1)}{target}{m.group(3)}"
                if QT_HEADER.match(target) and folder != "app":
                    found.append(f"{where}\n    Qt is included only under app/; the core reaches the "
                                 "screen through platform/ui_services.h and the dialog hooks.")
                    continue
                head = target.split("/", 1)[0]
                if "/" not in target or head not in LAYER_OF or head == folder:
                    continue
                if LAYER_OF[head] <= LAYER_OF[folder]:
                    found.append(f"{where}\n    {folder}/ may not include {head}/: a folder includes "
                                 "only folders of later layers.")
    return found


def main(argv):
    source_dir = argv[1] if len(argv) > 1 else "."
    found = problems(source_dir)
    if not found:
        print("check_includes: every include follows the layer order")
        return 0
    print("Includes against the layer order:")
    for problem in found:
        print("  " + problem)
    print(f"Layer order (README, Architecture): {ORDER}.\n"
          "Move the code to a layer that may see both sides, or let the upper layer hand it\n"
          "in through an interface.")
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
