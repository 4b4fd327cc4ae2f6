#!/usr/bin/env python3
"""Checks that the till's ordering file still covers the code start-up runs.

Starts the simulated back-end on loopback and signs the till in to home with
the memory probe (offscreen), the built till itself, not an instrumented one,
with first_calls.c preloaded to watch its code: each page of .text that runs
faults once and is noted. Two such runs go one after the other (side by side
they slow each other), and only the pages both ran count: what start-up runs
on every start, not what a timer or a retry ran in one slow start on a loaded
machine. Start-up code the file does not name lies after the named
functions, among the code of every other screen, and each page of it run
brings its neighbours into memory. Fails when more than --max-share of
the pages start-up ran lie beyond the named functions, or when more than
--max-missing of the file's names are no longer defined; either way the
message says to write the file again with tools/startup_order/run.

    check_fresh.py --order FILE --library liboklavo_till.so --probe till_memory_probe
                   --settings till_settings_probe --backend oklavo_backend_sim
                   [--max-share FRACTION] [--max-missing FRACTION] [--report-only]
"""
import argparse
import bisect
import os
import re
import shutil
import subprocess
import sys
import tempfile

from check_layout import text_range

PAGE = 4096
HERE = os.path.dirname(os.path.abspath(__file__))
REWRITE = "write it again with tools/startup_order/run (see docs/performance.md)"


def functions_of(library):
    """(address, size, name) of the library's functions, by address, and every name it defines."""
    listing = subprocess.run(["nm", "-S", "--defined-only", library], check=True, capture_output=True, text=True).stdout
    functions = []
    defined = set()
    for fields in (line.split() for line in listing.splitlines()):
        if len(fields) < 3:
            continue
        defined.add(fields[-1])
        if len(fields) == 4 and fields[2] in "tTwW" and int(fields[1], 16) > 0:
            functions.append((int(fields[0], 16), int(fields[1], 16), fields[3]))
    functions.sort()
    return functions, defined


def home_environment(folder):
    environment = dict(os.environ)
    environment.update(HOME=folder, XDG_CONFIG_HOME=folder + "/.config", XDG_DATA_HOME=folder + "/.local/share",
                       XDG_CACHE_HOME=folder + "/.cache", QT_QPA_PLATFORM="offscreen")
    environment.pop("LD_PRELOAD", None)
    return environment


def build_preload(folder):
    """first_calls.c built as a library to preload, in `folder`; its path."""
    preload = os.path.join(folder, "first_calls.so")
    subprocess.run([os.environ.get("CC", "cc"), "-O2", "-shared", "-fPIC", "-o", preload,
                    os.path.join(HERE, "first_calls.c")], check=True)
    return preload


def run_to_home(args, work, preload, code_from):
    """The pages of .text from `code_from` on that ran from start-up to home, as library addresses."""
    os.makedirs(os.path.join(work, "backend"))
    backend = subprocess.Popen([args.backend, "--port", "0"], env=home_environment(os.path.join(work, "backend")),
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    try:
        address = None
        for line in backend.stdout:
            match = re.search(r"listening on (\S+)", line)
            if match:
                address = match.group(1)
                break
        if not address:
            sys.exit("the simulated back-end did not start")
        os.makedirs(os.path.join(work, "till"))
        environment = home_environment(os.path.join(work, "till"))
        subprocess.run([args.settings, address], env=environment, check=True)
        calls = os.path.join(work, "calls.txt")
        environment.update(LD_PRELOAD=preload, FIRST_CALLS_OUT=calls, FIRST_CALLS_CODE_FROM=f"{code_from:x}")
        # Settled as long as the tool's runs settle on home, so that what runs
        # just after home shows (the heap trim, the first refreshes) counts too.
        try:
            probe = subprocess.run([args.probe, "3000", "--end-at", "home", "--deadline-ms", "120000"],
                                   env=environment, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                   timeout=150)
        except subprocess.TimeoutExpired:
            sys.exit("the till did not reach home within 150 s")
        if probe.returncode != 0 or not os.path.exists(calls):
            sys.exit(f"the till did not reach home (exit {probe.returncode}): {probe.stderr[-2000:]}")
    finally:
        backend.terminate()
        backend.wait()
    base = None
    pages = []
    for line in open(calls):
        fields = line.split()
        if fields and fields[0] == "map":
            start = int(fields[1].split("-")[0], 16)
            offset = int(fields[3], 16)
            base = start - offset if base is None else min(base, start - offset)
        elif fields and fields[0] == "code":
            pages.append(int(fields[1], 16))
    if base is None:
        sys.exit("the probe did not load the till's library")
    return [page - base for page in pages]


def main():
    parser = argparse.ArgumentParser()
    for name in ("order", "library", "probe", "settings", "backend"):
        parser.add_argument("--" + name, required=True)
    # A fresh file leaves about 1 % out (start-up waits on the network and on
    # timers, and a run may take a path the tool's runs did not); one that
    # missed the start-up code of a few changes left 6 to 9 % out.
    parser.add_argument("--max-share", type=float, default=0.03)
    parser.add_argument("--max-missing", type=float, default=0.1)
    parser.add_argument("--report-only", action="store_true")
    args = parser.parse_args()

    order = [line.strip() for line in open(args.order) if line.strip()]
    functions, defined = functions_of(args.library)
    missing = [name for name in order if name not in defined]
    start, end = text_range(args.library)
    wanted = set(order)
    named_end = max((address + size for address, size, name in functions
                     if name in wanted and start <= address < end), default=start)

    works = [tempfile.mkdtemp(prefix="order-fresh-") for _ in range(2)]
    try:
        preload = build_preload(works[0])
        runs_pages = [set(run_to_home(args, work, preload, start)) for work in works]
    finally:
        for work in works:
            shutil.rmtree(work, ignore_errors=True)
    addresses = [address for address, _, _ in functions]
    ran = set.intersection(*runs_pages)
    runs = {}
    for page in sorted(page for page in ran if page + PAGE > named_end):
        at = max(page, named_end)
        index = bisect.bisect_right(addresses, at) - 1
        runs[page] = functions[index][2] if index >= 0 and at < addresses[index] + functions[index][1] else "?"
    print(f"{len(order)} names, {len(missing)} no longer defined; the named functions end {named_end - start} "
          f"bytes into .text; start-up to home ran {len(ran)} pages of code in both runs "
          f"({' and '.join(str(len(pages)) for pages in runs_pages)} in each), {len(runs)} of them beyond the named "
          f"functions ({len(runs) / max(len(ran), 1):.1%})")
    for page, name in list(runs.items())[:20]:
        print(f"  {page:#x} {name}")

    failures = []
    if len(runs) > args.max_share * len(ran):
        failures.append(f"{len(runs)} of the {len(ran)} pages of code start-up ran lie beyond the functions the "
                        f"ordering file names (at most {args.max_share:.0%})")
    if len(missing) > args.max_missing * len(order):
        failures.append(f"{len(missing)} of the {len(order)} names of the ordering file are no longer defined (at most "
                        f"{args.max_missing:.0%})")
    if failures and not args.report_only:
        sys.exit(f"{args.order} is stale: " + "; ".join(failures) + f": {REWRITE}")


if __name__ == "__main__":
    main()
