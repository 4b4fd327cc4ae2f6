#!/usr/bin/env python3
"""Says again which tests a CTest run failed, with the end of each one's output.

Usage: failed_tests.py CTEST_OUTPUT_LOG

CTest with --output-on-failure prints a failed test's output right after its
result line; with many jobs that is far from the end of a long run. This
prints, for each failed test, its result line and the last lines of its
output, then CTest's own list of failures.
"""
import re
import sys

TAIL = 40
RESULT = re.compile(r"^\s*\d+/\d+ Test\s+#\d+: (\S+) .*?(\*\*\*\S.*|Passed|Not Run.*)\s+[\d.]+ sec")
START = re.compile(r"^\s*Start\s+\d+: |^\d+% tests passed")


def main() -> int:
    try:
        lines = open(sys.argv[1], encoding="utf-8", errors="replace").read().splitlines()
    except OSError:
        return 0
    blocks = []
    current = None
    summary = []
    in_summary = False
    for line in lines:
        if line.startswith("The following tests FAILED") or line.startswith("The following tests did not run"):
            in_summary = True
            current = None
        if in_summary:
            summary.append(line)
            continue
        m = RESULT.match(line)
        if m:
            current = None
            if m.group(2) != "Passed":
                current = [line]
                blocks.append(current)
            continue
        if START.match(line):
            current = None
            continue
        if current is not None:
            current.append(line)
    if not blocks and not summary:
        return 0
    print("=" * 72)
    print("test: the failed tests again")
    for block in blocks:
        print("-" * 72)
        print(block[0])
        body = block[1:]
        if len(body) > TAIL:
            print(f"  [... {len(body) - TAIL} lines before ...]")
        for line in body[-TAIL:]:
            print(line)
    if summary:
        print("-" * 72)
        for line in summary:
            print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
