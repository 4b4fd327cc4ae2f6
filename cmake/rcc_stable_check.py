#!/usr/bin/env python3
"""Checks the build's rcc wrapper (<build>/tools/rcc-stable, from
cmake/rcc-stable.in): the source it writes for a resource list names no file
by its absolute path, whether the file lies in the build folder or the
checkout, so that a fresh clone at another path compiles the same text and
finds the object in the compiler cache.

    rcc_stable_check.py <build>/tools/rcc-stable <checkout> <build>
"""

import os
import subprocess
import sys
import tempfile


def main(wrapper, checkout, build):
    failures = []
    checkout = os.path.realpath(checkout)
    build = os.path.realpath(build)
    # Files in the build folder and in the checkout, several of each: rcc
    # writes the first file's comment with other indentation than the rest.
    with tempfile.TemporaryDirectory(dir=build, prefix="rcc-stable-check-") as work:
        names = []
        for i in range(3):
            path = os.path.join(work, f"data{i}.txt")
            with open(path, "w", encoding="utf-8") as f:
                f.write(f"resource {i}\n" * 50)
            names.append(path)
        names += [os.path.join(checkout, "cmake", "rcc-stable.in"), os.path.join(checkout, "cmake", "rcc_stable_check.py")]
        qrc = os.path.join(work, "check.qrc")
        with open(qrc, "w", encoding="utf-8") as f:
            f.write("<RCC><qresource prefix=\"/\">\n")
            for i, path in enumerate(names):
                f.write(f"  <file alias=\"f{i}\">{path}</file>\n")
            f.write("</qresource></RCC>\n")
        out = os.path.join(work, "qrc_check.cpp")
        run = subprocess.run([wrapper, "--name", "check", "--output", out, qrc], capture_output=True, text=True)
        if run.returncode != 0:
            print(run.stdout, run.stderr)
            return 1
        with open(out, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for folder in (build, checkout):
            if folder in text:
                line = next(l for l in text.splitlines() if folder in l)
                failures.append(f"an absolute path is left: {line.strip()}")
        relative = os.path.relpath(work, build)
        for i in range(3):
            if f"// <build>/{relative}/data{i}.txt" not in text:
                failures.append(f"data{i}.txt of the build folder is not named from it")
        for name in ("cmake/rcc-stable.in", "cmake/rcc_stable_check.py"):
            if f"// {name}" not in text:
                failures.append(f"{name} is not named from the checkout")
    for failure in failures:
        print(failure)
    print("rcc_stable_check:", "failed" if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
