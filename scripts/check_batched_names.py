#!/usr/bin/env python3
"""Functions of one name in two files that are compiled as one source.

The build compiles several files as one translation unit: the sources of a
library in batches (cmake/build_speed.cmake) and the test folders of an area
as one program each (tests/CMakeLists.txt). Two files of one batch that define
the same type or variable fail to compile; two functions of one name with
different parameters do not: they are overloads of each other, and a call in
one file may pick the other file's function without a word.

This check lists such names, from the listings CMake writes, a line per batch
or program (its name, then its files, paths from the checkout):
- <build>/tests/test_programs.txt: every free function a test file or a
  header of its folders defines, since helpers there are mostly file-local
  whether or not they sit in an unnamed namespace;
- <build>/unity/layer_batches.txt: the functions a source keeps to itself (in
  an unnamed namespace, or static at namespace scope); the others are the
  layer's own functions, declared in its headers for every source.

    check_batched_names.py <checkout> <build>
    check_batched_names.py --self-test
"""

import os
import re
import sys
import tempfile

# A definition starts at the first column (the code does not indent inside
# namespaces): a return type, the name, an opening parenthesis; it has a body
# before any semicolon.
_DEFINITION = re.compile(
    r"^(?!\s)((?:(?:static|inline|constexpr|\[\[nodiscard\]\])\s+)*)"
    r"[A-Za-z_][\w:<>,\s\*&]*?[\s\*&]+(?:(\w+)::)?([A-Za-z_]\w*)\s*\(")
_NOT_A_RETURN_TYPE = {
    "TEST", "TEST_F", "TEST_P", "TYPED_TEST", "INSTANTIATE_TEST_SUITE_P", "MATCHER", "MATCHER_P",
    "MATCHER_P2", "ACTION", "namespace", "using", "struct", "class", "enum", "union", "return", "if",
    "for", "while", "switch", "static_assert", "template", "typedef", "friend", "Q_DECLARE_METATYPE",
}
_STRING = re.compile(r'R"([^(\s]*)\((?:.|\n)*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'')
_COMMENT = re.compile(r"//[^\n]*|/\*(?:.|\n)*?\*/")


def _code_only(text):
    """The text with comments and literals blanked, lines kept."""
    def blank(match):
        return re.sub(r"[^\n]", " ", match.group(0))

    out, pos = [], 0
    pattern = re.compile(_STRING.pattern + "|" + _COMMENT.pattern)
    for match in pattern.finditer(text):
        out.append(text[pos:match.start()])
        out.append(blank(match))
        pos = match.end()
    out.append(text[pos:])
    return "".join(out)


def _local_scopes(code):
    """For each line: is it inside an unnamed namespace (and nothing else but namespaces)?"""
    stack, flags = [], []
    for line in code.split("\n"):
        flags.append(bool(stack) and all(kind in ("ns", "anon") for kind in stack) and "anon" in stack)
        for match in re.finditer(r"\bnamespace\s*([\w:]*)\s*\{|[{}]", line):
            token = match.group(0)
            if token.startswith("namespace"):
                stack.append("ns" if match.group(1) else "anon")
            elif token == "{":
                stack.append("other")
            elif stack:
                stack.pop()
    return flags


def defined_functions(text, local_only=False):
    names = set()
    code = _code_only(text)
    lines = code.split("\n")
    local = _local_scopes(code) if local_only else None
    for i, line in enumerate(lines):
        match = _DEFINITION.match(line)
        if not match:
            continue
        first = line.split()[0].split("(")[0]
        if first in _NOT_A_RETURN_TYPE or match.group(2):
            continue  # a macro, a keyword or a member of a class
        name = match.group(3)
        if name.startswith("operator"):
            continue
        following = " ".join(lines[i:i + 8])
        semicolon, brace = following.find(";"), following.find("{")
        if brace < 0 or 0 <= semicolon < brace:
            continue  # a declaration
        if local_only and not (local[i] or "static" in match.group(1).split()):
            continue
        names.add(name)
    return names


def findings(batches, read, local_only=False):
    """batches: (name, [file, ...]); read(file) -> text."""
    found = []
    for batch, files in batches:
        by_name = {}
        for path in files:
            for name in defined_functions(read(path), local_only):
                by_name.setdefault(name, []).append(path)
        for name, paths in sorted(by_name.items()):
            if len(paths) > 1:
                found.append(f"{batch}: {name}() is defined in {', '.join(paths)}")
    return found


def read_listing(listing):
    batches = []
    with open(listing, encoding="utf-8") as f:
        for line in f:
            words = line.split()
            if words:
                batches.append((words[0], words[1:]))
    return batches


def check(checkout, build):
    def read(path):
        with open(os.path.join(checkout, path), encoding="utf-8") as f:
            return f.read()

    found = []
    for listing, local_only in ((os.path.join(build, "tests", "test_programs.txt"), False),
                                (os.path.join(build, "unity", "layer_batches.txt"), True)):
        if not os.path.exists(listing):
            print(f"check_batched_names: {listing} is missing (configure the build first)")
            return 1
        found += findings(read_listing(listing), read, local_only)
    for line in found:
        print(line)
    if found:
        print("check_batched_names: give the functions names of their own, or move a shared one to one place")
        return 1
    return 0


def self_test():
    files = {
        "a_test.cpp": "namespace oklavo {\nnamespace {\n\nstd::shared_ptr<const Reading> reading(double w,\n"
                      "    bool stable) {\n  return {};\n}\nint twice(int v) { return 2 * v; }\n"
                      "int twice(double v) { return 2 * v; }\nint declared(int v);\n"
                      "TEST(Suite, Name) {\n  EXPECT_EQ(twice(1), 2);\n}\n"
                      "void Fixture::SetUp() {\n}\n}  // namespace\n}  // namespace oklavo\n",
        "b_test.cpp": "namespace {\nstd::shared_ptr<const Reading> reading(std::optional<double> w, QString unit) {\n"
                      "  return {};\n}\nint declared(int v) { return v; }\n"
                      "static QString label() { return {}; }\nvoid Fixture::SetUp() {\n}\n"
                      "TEST(Suite, Name) {\n}\n  int indented(int v) { return v; }\n}\n",
        "c.h": "#pragma once\ninline QString label() { return QString(); }\n"
               "template <typename T>\nT first(const std::vector<T>& v) {\n  return v.front();\n}\n",
        "d_test.cpp": "bool operator==(const A& a, const A& b) { return true; }\n"
                      "int first(int v) { return v; }\n",
        # Sources of a library: what a source keeps to itself, and what it
        # defines for the others.
        "x.cpp": "namespace oklavo {\nnamespace {\n// a comment with a brace {\nQString name(int v) {\n"
                 "  return QStringLiteral(\"}\");\n}\n}  // namespace\n\nQString shared(int v) {\n  return {};\n}\n"
                 "static int counted(int v) { return v; }\nstruct Holder {\n};\n}  // namespace oklavo\n",
        "y.cpp": "namespace oklavo {\nnamespace {\nconst char* kText = R\"(\n{ not a block\n)\";\n"
                 "QString name(double v) {\n  return {};\n}\n}  // namespace\nQString shared(double v) {\n"
                 "  return {};\n}\nint counted(int v) { return v; }\n}  // namespace oklavo\n",
    }
    failures = []

    def expect(what, got, wanted):
        if got != wanted:
            failures.append(f"{what}: got {got!r}, wanted {wanted!r}")

    expect("a definition split over lines, overloads in one file, no declaration",
           defined_functions(files["a_test.cpp"]), {"reading", "twice"})
    expect("static, one-line, members and indented lines",
           defined_functions(files["b_test.cpp"]), {"reading", "declared", "label"})
    expect("a template's second line", defined_functions(files["c.h"]), {"label", "first"})
    expect("operators", defined_functions(files["d_test.cpp"]), {"first"})
    expect("one name in several files of one program",
           findings([("test_x", ["a_test.cpp", "b_test.cpp", "c.h"])], files.__getitem__),
           ["test_x: label() is defined in b_test.cpp, c.h",
            "test_x: reading() is defined in a_test.cpp, b_test.cpp"])
    expect("files of different programs",
           findings([("test_x", ["a_test.cpp"]), ("test_y", ["b_test.cpp"])], files.__getitem__), [])
    expect("a source's own functions, past comments and literals with braces",
           defined_functions(files["x.cpp"], local_only=True), {"name", "counted"})
    expect("a raw string with a brace", defined_functions(files["y.cpp"], local_only=True), {"name"})
    expect("a batch of sources: only the names they keep to themselves",
           findings([("lib_0", ["x.cpp", "y.cpp"])], files.__getitem__, local_only=True),
           ["lib_0: name() is defined in x.cpp, y.cpp"])
    with tempfile.TemporaryDirectory() as build:
        os.makedirs(os.path.join(build, "tests"))
        with open(os.path.join(build, "tests", "test_programs.txt"), "w", encoding="utf-8") as f:
            f.write("test_x tests/x/a_test.cpp tests/x/c.h\n\ntest_y tests/y/b_test.cpp\n")
        expect("the listing", read_listing(os.path.join(build, "tests", "test_programs.txt")),
               [("test_x", ["tests/x/a_test.cpp", "tests/x/c.h"]), ("test_y", ["tests/y/b_test.cpp"])])
    for failure in failures:
        print(failure)
    print("check_batched_names self-test:", "failed" if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    if sys.argv[1:] == ["--self-test"]:
        sys.exit(self_test())
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(check(sys.argv[1], sys.argv[2]))
