#!/usr/bin/env python3
"""Turns the first calls a run recorded (first_calls.c) into a symbol
ordering file for the till's library: the symbol names of the functions of
`library` that ran, in the order they first ran, one a line, then the names
of its read-only data that was read, in the order of the first read of their
pages. A datum counts as read when two of its pages were, or its one page: a
page it shares with a neighbour that was read says nothing of itself. Names
the library defines more than once (each resource file's
qt_resource_data, say) are left out, since one line would move them all.

    write_order.py <instrumented liboklavo_till.so> <liboklavo_till.so> <out> <first calls file>...

With the files of several runs, what the first run used comes first, then
what only the later runs did (start-up waits on the network and on timers,
so two runs do not take quite the same paths).

Only names the uninstrumented library (the third argument) defines are kept:
the instrumented build keeps a copy of every inline function it ran, which
the real build has mostly inlined. Each name brings the parts the compiler
made of that function in the real build (name.actor and name.destroy of a
coroutine, name.constprop.0, name.part.0, ...), which the instrumented build
does not record or names apart.
"""
import collections
import subprocess
import sys

PAGE = 4096


def defined_names(library):
    """How often `library` defines each name."""
    listing = subprocess.run(["nm", "--defined-only", library], check=True, capture_output=True, text=True).stdout
    return collections.Counter(fields[2] for fields in (line.split() for line in listing.splitlines()) if len(fields) == 3)


def read_run(calls_path):
    """The functions and data pages one run recorded, as offsets in the library."""
    base = None
    addresses = []
    pages = []
    with open(calls_path) as calls:
        for line in calls:
            if line.startswith("map "):
                fields = line.split()
                start = int(fields[1].split("-")[0], 16)
                offset = int(fields[3], 16)
                base = start - offset if base is None else min(base, start - offset)
            elif line.startswith("data "):
                pages.append(int(line.split()[1], 16))
            elif line.strip():
                addresses.append(int(line, 16))
    if base is None:
        sys.exit(f"the run of {calls_path} did not load the till's library")
    return [address - base for address in addresses], [page - base for page in pages]


def main():
    library, real_library, out_path = sys.argv[1:4]
    addresses = []
    pages = []
    for calls_path in sys.argv[4:]:
        run_addresses, run_pages = read_run(calls_path)
        addresses += run_addresses
        pages += run_pages

    names_at = {}
    data = []
    listing = subprocess.run(["nm", "-S", "--defined-only", library], check=True, capture_output=True, text=True).stdout
    for line in listing.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[1] in "tTwWiu":
            names_at.setdefault(int(fields[0], 16), []).append(fields[2])
        elif len(fields) == 4 and fields[2] in "tTwWiu":
            names_at.setdefault(int(fields[0], 16), []).append(fields[3])
        elif len(fields) == 4 and fields[2] in "rR" and int(fields[1], 16) > 0:
            data.append((int(fields[0], 16), int(fields[1], 16), fields[3]))

    real = defined_names(real_library)
    parts = {}
    for name in real:
        if "." in name:
            parts.setdefault(name.split(".", 1)[0], []).append(name)
    written = set()
    lines = []
    for address in addresses:
        for name in sorted(names_at.get(address, [])):
            for kept in [name] + sorted(parts.get(name.split(".", 1)[0], [])):
                if kept in real and kept not in written:
                    written.add(kept)
                    lines.append(kept)

    first_read = {}
    for index, page in enumerate(pages):
        first_read.setdefault(page, index)
    read = []
    for address, size, name in data:
        first_page, last_page = address // PAGE * PAGE, (address + size - 1) // PAGE * PAGE
        touched = [first_read[page] for page in range(first_page, last_page + PAGE, PAGE) if page in first_read]
        if len(touched) >= 2 or (touched and first_page == last_page):
            read.append((min(touched), name))
    for _, name in sorted(read):
        if real[name] == 1 and name not in written:
            written.add(name)
            lines.append(name)
    if not lines:
        sys.exit("no function of the till's library was recorded")
    with open(out_path, "w") as out:
        out.write("\n".join(lines) + "\n")
    print(f"{len(lines)} names from {len(addresses)} first calls")


if __name__ == "__main__":
    main()
