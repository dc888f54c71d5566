#!/usr/bin/env python3
"""Fails on a mutable global in the product libraries that tests/structure/known_globals.txt
does not list, and on a listed one that is gone (so the list only shrinks).

A mutable global is any object in a writable data section (.data, .bss, .tdata, .tbss and
their subsections, not .data.rel.ro): namespace-scope variables, static members and
function-local statics alike. Symbols the compiler or Qt generates are left out.

usage: check_globals.py SOURCE_DIR BASELINE LIBRARY...
       check_globals.py --list SOURCE_DIR LIBRARY...   (prints the current list)
"""
import os
import re
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import baseline  # noqa: E402

WRITABLE = re.compile(r"^\.(data|bss|tdata|tbss)(\.|$)")
READ_ONLY = re.compile(r"^\.data\.rel\.ro(\.|$)")
# objdump -t: VALUE FLAGS(7 chars) SECTION<tab>SIZE NAME
SYMBOL = re.compile(r"^[0-9a-f]+ (.{7}) (\S+)\t[0-9a-f]+ (.*)$")
MEMBER = re.compile(r"^(\S+)\.o:\s+file format")

# Generated, not written by us: guard variables of statics, exception-personality references,
# the TLS guard, Qt's meta-type registration caches and moc's tables.
GENERATED = [
    re.compile(r"^guard variable for "),
    re.compile(r"^DW\.ref\."),
    re.compile(r"^__tls_guard$"),
    re.compile(r"^QMetaTypeId<.*>::qt_metatype_id\(\)::metatype_id$"),
    re.compile(r"^QtPrivate::QMetaTypeForType<.*>::"),
    re.compile(r"^QtPrivate::QMetaTypeInterfaceWrapper<.*>::metaType$"),
    re.compile(r"^qt_meta_(stringdata|data)_"),
    re.compile(r"::staticMetaObject$"),
    re.compile(r"^qt_resource_"),
]
# Members that moc and rcc write for Qt.
GENERATED_MEMBERS = re.compile(r"^(qrc_|moc_|mocs_compilation)")

# Where the members of each library come from, to name a global by its source file.
LIBRARY_FOLDERS = {"bv_app": ["app", "app/dialogs", "resources"]}


def demangle(names):
    if not names:
        return []
    out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True,
                         text=True, check=True).stdout
    return out.split("\n")[: len(names)]


def source_of(source_dir, library, member):
    name = os.path.basename(library)
    name = name[3:-2] if name.startswith("lib") and name.endswith(".a") else name
    folders = LIBRARY_FOLDERS.get(name, [name[3:] if name.startswith("bv_") else name])
    if name == "bv_program_core":
        folders = ["core"]
    for folder in folders:
        if os.path.exists(os.path.join(source_dir, folder, member)):
            return f"{folder}/{member}"
    return f"{folders[0]}/{member}"


def globals_of(source_dir, library):
    dump = subprocess.run(["objdump", "-t", library], capture_output=True, text=True,
                          check=True).stdout
    found = []
    member = "?"
    for line in dump.splitlines():
        m = MEMBER.match(line)
        if m:
            member = m.group(1)
            continue
        if GENERATED_MEMBERS.match(member):
            continue
        m = SYMBOL.match(line)
        if not m:
            continue
        flags, section, name = m.groups()
        if "d" in flags or "f" in flags or "F" in flags:
            continue  # section, file and function symbols
        if not WRITABLE.match(section) or READ_ONLY.match(section):
            continue
        name = name.removeprefix(".hidden ").strip()
        if name.startswith(".L") or not name:
            continue
        # A static of an inline function or template is emitted by whichever files use it.
        shared = "u" in flags or "w" in flags
        found.append(("inline" if shared else source_of(source_dir, library, member), name))
    names = demangle([n for _, n in found])
    result = set()
    for (where, _), name in zip(found, names):
        if any(p.search(name) for p in GENERATED):
            continue
        result.add(f"{where}: {name}")
    return result


def current(source_dir, libraries):
    result = set()
    for library in libraries:
        if not os.path.exists(library):
            sys.exit(f"check_globals: {library} is missing; build the product libraries first")
        result |= globals_of(source_dir, library)
    return result


def main(argv):
    if len(argv) > 1 and argv[1] == "--list":
        for line in sorted(current(argv[2], argv[3:])):
            print(line)
        return 0
    source_dir, baseline_path, libraries = argv[1], argv[2], argv[3:]
    known = set(baseline.read_entries(baseline_path))
    now = current(source_dir, libraries)
    return baseline.report(
        "check_globals", os.path.relpath(baseline_path, source_dir),
        "New mutable global state in product code:", sorted(now - known),
        "Product code keeps no mutable globals: no namespace-scope variables, static\n"
        "members or function-local statics that can change. Put the state in the object\n"
        "that owns it (the core object, a source, a store) and pass that object by\n"
        "reference. Constants are fine when the compiler can fill them in: constexpr (or\n"
        "const with a constant initializer) goes to read-only data and is not counted.",
        sorted(known - now), f"{len(now)} known globals, none new")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
