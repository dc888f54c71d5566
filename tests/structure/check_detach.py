#!/usr/bin/env python3
"""Fails on a thread's detach() in product code that tests/structure/known_detaches.txt does
not list, and on a listed one that is gone.

A detached thread outlives whoever started it: nothing can wait for it at shutdown, and it may
still run while the objects it uses are destroyed. Keep the std::thread (or a std::jthread) in
the object that owns the work and join it in that object's destructor.

usage: check_detach.py SOURCE_DIR BASELINE
"""
import collections
import os
import re
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import baseline  # noqa: E402

FOLDERS = ["app", "core", "remote", "queue", "device", "shared", "browser", "ftp", "resources",
           "platform"]
DETACH = re.compile(r"(\.|->)\s*detach\s*\(\s*\)")
# Qt's containers and strings have a detach() of their own, unrelated to threads.
QT_DETACH = re.compile(r"\b(Q[A-Z]\w*|str|list|string|text|map|hash)\s*(\.|->)\s*detach\s*\(")


def detaches(source_dir):
    found = collections.Counter()
    lines = {}
    for folder in FOLDERS:
        for root, _, files in os.walk(os.path.join(source_dir, folder)):
            for name in sorted(files):
                if not name.endswith((".h", ".hpp", ".cpp", ".cc")):
                    continue
                path = os.path.join(root, name)
                rel = os.path.relpath(path, source_dir)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        code = line.split("//", 1)[0]
                        if DETACH.search(code) and not QT_DETACH.search(code):
                            found[rel] += 1
                            lines.setdefault(rel, []).append(f"{rel}:{number}: {line.strip()}")
    return found, lines


def main(argv):
    source_dir, baseline_path = argv[1], argv[2]
    known = collections.Counter(baseline.read_entries(baseline_path))
    now, lines = detaches(source_dir)
    added = now - known
    gone = known - now
    return baseline.report(
        "check_detach", os.path.relpath(baseline_path, source_dir),
        "A thread is detached in product code:",
        [line for rel in sorted(added) for line in lines[rel]],
        "No thread is detached: keep the std::thread in the object that owns the work,\n"
        "stop it through a flag or a condition variable, and join it in the destructor.",
        [f"{rel} ({gone[rel]})" for rel in sorted(gone)],
        f"{sum(now.values())} known detached threads, none new")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
