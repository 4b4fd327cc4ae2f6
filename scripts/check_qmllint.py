#!/usr/bin/env python3
"""qmllint over every QML module of the till; fails on any finding that the
allowance list does not name.

Lints each QML file of app/ and feature/ against the modules the build wrote
to BUILD/qml (run after building), so every import resolves to the compiled
module's own type description. A finding passes only when

  * it is an unqualified access to an id of the same file from inside a
    delegate or another inline component: Qt 6.4's qmllint cannot follow ids
    across component boundaries (Qt 6.5 has `pragma ComponentBehavior: Bound`
    for this), while the engine resolves them; or
  * a line of scripts/qmllint_allow.txt matches it ("path: message part";
    the path may hold * wildcards; each entry has its reason in a comment
    above it).

It also fails on an import of a file path or resource ("qrc:/...", "../x")
or of a private Qt module (QtQuick.Controls.impl and the like): QML
imports modules by URI.

Usage: check_qmllint.py ROOT BUILD [--qmllint PATH]
       check_qmllint.py --self-test
"""
import fnmatch
import json
import os
import re
import subprocess
import sys
import tempfile

QMLLINT = "/usr/lib/qt6/bin/qmllint"
QT_QML_DIRS = ("/usr/lib/x86_64-linux-gnu/qt6/qml", "/usr/lib/qt6/qml")
BAD_IMPORT = re.compile(r'^\s*import\s+("[^"]*"|[\w.]*\.(?:impl|private)\b)', re.M)
ID = re.compile(r"(?<![\w.])id\s*:\s*([A-Za-z_]\w*)")


def read_allowance(path):
    """[(path, message part)] from the allowance file; '#' starts a comment."""
    entries = []
    if not os.path.exists(path):
        return entries
    for raw in open(path, encoding="utf-8"):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        file_part, _, message = line.partition(": ")
        entries.append((file_part.strip(), message.strip()))
    return entries


def name_at(text, line, column):
    """The identifier that starts at 1-based line and column of text."""
    lines = text.split("\n")
    if line < 1 or line > len(lines):
        return ""
    m = re.match(r"[A-Za-z_]\w*", lines[line - 1][max(column - 1, 0):])
    return m.group(0) if m else ""


def is_outer_id(text, finding):
    if finding.get("message") != "Unqualified access":
        return False
    name = name_at(text, finding.get("line", 0), finding.get("column", 0))
    return bool(name) and name in set(ID.findall(text))


def unexplained(rel, text, findings, allowance):
    """The findings of one file that neither rule lets pass."""
    left = []
    for finding in findings:
        if finding.get("type") == "info" and "Unused import" not in finding.get("message", ""):
            continue
        if is_outer_id(text, finding):
            continue
        if any(fnmatch.fnmatch(rel, path) and part in finding.get("message", "") for path, part in allowance):
            continue
        left.append(finding)
    return left


def bad_imports(text):
    """(line, import) of every import of a path or of a private module."""
    return [(text.count("\n", 0, m.start()) + 1, m.group(1)) for m in BAD_IMPORT.finditer(text)]


def lint(root, build, qmllint):
    files = []
    for top in ("app", "feature"):
        for folder, _, names in os.walk(os.path.join(root, top)):
            files += [os.path.join(folder, n) for n in sorted(names) if n.endswith(".qml")]
    files.sort()
    args = [qmllint, "--bare", "-I", os.path.join(build, "qml")]
    for d in QT_QML_DIRS:
        if os.path.isdir(d):
            args += ["-I", d]
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "lint.json")
        subprocess.run(args + ["--json", out] + files, cwd=root, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if not os.path.exists(out):
            raise SystemExit("qmllint wrote no report")
        report = json.load(open(out, encoding="utf-8"))
    return files, report


def self_test():
    text = "Item {\n    id: pad\n    Repeater { delegate: Text { width: pad.width; x: other } }\n}\n"
    cases = [
        # (finding, allowance, passes)
        ({"type": "warning", "message": "Unqualified access", "line": 3, "column": 40}, [], True),
        ({"type": "warning", "message": "Unqualified access", "line": 3, "column": 53}, [], False),
        ({"type": "warning", "message": "Property \"x\" not found", "line": 3, "column": 1}, [], False),
        ({"type": "warning", "message": "Property \"x\" not found", "line": 3, "column": 1},
         [("a/B.qml", "Property \"x\"")], True),
        ({"type": "warning", "message": "Property \"x\" not found", "line": 3, "column": 1},
         [("a/C.qml", "Property \"x\"")], False),
        ({"type": "warning", "message": "Property \"x\" not found", "line": 3, "column": 1},
         [("a/*.qml", "Property \"x\"")], True),
        ({"type": "info", "message": "Unused import at a/B.qml:2:1", "line": 2, "column": 1}, [], False),
    ]
    failed = 0
    for finding, allowance, passes in cases:
        got = not unexplained("a/B.qml", text, [finding], allowance)
        if got != passes:
            failed += 1
            print(f"FAIL {finding} {allowance}: expected {'pass' if passes else 'a finding'}")
    imports = [
        ('import QtQuick\nimport Oklavo.Kit\n', 0),
        ('import "qrc:/oklavo/kit"\n', 1),
        ('import "../kit" as Kit\n', 1),
        ('import QtQuick.Controls.impl\n', 1),
        ('import QtQuick.Controls.Basic.impl 2.15\n', 1),
        ('import QtQuick.Controls.Imagine\n', 0),
    ]
    for text, expected in imports:
        if len(bad_imports(text)) != expected:
            failed += 1
            print(f"FAIL imports {text!r}: expected {expected}")
    cases += imports
    print(f"{len(cases) - failed}/{len(cases)} cases as expected")
    return 1 if failed else 0


def main():
    if "--self-test" in sys.argv:
        return self_test()
    root, build = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    qmllint = sys.argv[sys.argv.index("--qmllint") + 1] if "--qmllint" in sys.argv else QMLLINT
    if not os.path.isdir(os.path.join(build, "qml")):
        print(f"{build}/qml: no QML modules built yet")
        return 1
    allowance = read_allowance(os.path.join(root, "scripts", "qmllint_allow.txt"))
    files, report = lint(root, build, qmllint)
    if len(report.get("files", [])) != len(files):
        print(f"qmllint reported on {len(report.get('files', []))} of {len(files)} files")
        return 1
    bad = 0
    outer_ids = 0
    for path in files:
        for line, what in bad_imports(open(path, encoding="utf-8").read()):
            bad += 1
            print(f"{os.path.relpath(path, root)}:{line}: import {what}: import modules by URI, no paths or private modules")
    for entry in report.get("files", []):
        path = os.path.abspath(os.path.join(root, entry["filename"]))
        rel = os.path.relpath(path, root)
        text = open(path, encoding="utf-8").read()
        outer_ids += sum(1 for f in entry.get("warnings", []) if is_outer_id(text, f))
        for f in unexplained(rel, text, entry.get("warnings", []), allowance):
            bad += 1
            print(f"{rel}:{f.get('line')}:{f.get('column')}: {f.get('message')}")
    print(f"qmllint: {len(files)} files, {bad} finding(s) not allowed "
          f"({outer_ids} accesses to ids from inline components passed)")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
