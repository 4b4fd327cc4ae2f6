#!/usr/bin/env python3
"""Checks that the till's library lays its code out in the order of its
ordering file: the functions the file names come first in .text, in the
file's order, before every function it does not name. Also fails once fewer
than half of the names are still functions of the library, which says that
the file is stale and tools/startup_order/run should write it again.

    check_layout.py <till_startup_order.txt> <liboklavo_till.so>
"""
import re
import subprocess
import sys


def text_range(library):
    sections = subprocess.run(["readelf", "-SW", library], check=True, capture_output=True, text=True).stdout
    for line in sections.splitlines():
        match = re.match(r"\s*\[\s*\d+\]\s+\.text\s+\S+\s+([0-9a-f]+)\s+[0-9a-f]+\s+([0-9a-f]+)", line)
        if match:
            start = int(match.group(1), 16)
            return start, start + int(match.group(2), 16)
    sys.exit(f"{library} has no .text")


def main():
    order_path, library = sys.argv[1:3]
    order = [line.strip() for line in open(order_path) if line.strip()]
    start, end = text_range(library)
    listing = subprocess.run(["nm", "-S", "--defined-only", library], check=True, capture_output=True, text=True).stdout
    defined = set()
    address_of = {}
    unlisted = []
    wanted = set(order)
    for fields in (line.split() for line in listing.splitlines()):
        if len(fields) < 3:
            continue
        defined.add(fields[-1])
        if len(fields) != 4 or fields[2] not in "tTwW" or int(fields[1], 16) == 0:
            continue
        address = int(fields[0], 16)
        if not start <= address < end:
            continue
        if fields[3] in wanted:
            address_of[fields[3]] = address
        else:
            unlisted.append((address, fields[3]))

    known = sum(1 for name in order if name in defined)
    if known * 2 < len(order):
        sys.exit(f"only {known} of the {len(order)} names of {order_path} are still defined by the library: "
                 "write it again with tools/startup_order/run")
    listed = [(address_of[name], name) for name in order if name in address_of]
    # A name of two functions (file-local ones of two sources) or a function
    # placed by an earlier alias may stand apart; anything more is a link
    # that did not follow the file.
    out_of_order = [(a, b) for a, b in zip(listed, listed[1:]) if b[0] < a[0]]
    last_listed = max(address for address, _ in listed)
    among = [name for address, name in unlisted if address < last_listed]
    allowed = len(listed) // 100
    if len(out_of_order) > allowed or len(among) > allowed:
        for (a_address, a), (b_address, b) in out_of_order[:5]:
            print(f"{b} at {b_address:#x} comes before {a} at {a_address:#x}")
        for name in among[:5]:
            print(f"{name} is not named but lies among the named functions")
        sys.exit(f"{library} does not follow {order_path}: {len(out_of_order)} out of order, "
                 f"{len(among)} unnamed among them (at most {allowed} each)")
    print(f"{known} of {len(order)} names defined; {len(listed)} named functions first in .text, in order, "
          f"{last_listed - start} of {end - start} bytes")


if __name__ == "__main__":
    main()
