#!/usr/bin/env python3
"""Free functions of one name in two test files of one test program.

The test folders of an area are compiled together, each program as one
translation unit (tests/CMakeLists.txt). Two files of one program that define
the same type or variable fail to compile, but two helpers of one name with
different parameters are overloads of each other: a call in one file may then
pick the other file's helper, and the test checks something else without a
word. This check lists every free function that more than one file of a
program defines (the test files and the headers of its folders), by reading
the file CMake writes, <build>/tests/test_programs.txt: a line per program,
its name and then its files, paths from the checkout.

    check_test_programs.py <checkout> <build>
    check_test_programs.py --self-test
"""

import os
import re
import sys
import tempfile

# A definition starts at the first column (the tests do not indent inside
# their namespaces): a return type, the name, an opening parenthesis; it has
# a body before any semicolon.
_DEFINITION = re.compile(
    r"^(?!\s)(?:(?:static|inline|constexpr|\[\[nodiscard\]\])\s+)*"
    r"[A-Za-z_][\w:<>,\s\*&]*?[\s\*&]+(?:(\w+)::)?([A-Za-z_]\w*)\s*\(")
_NOT_A_RETURN_TYPE = {
    "TEST", "TEST_F", "TEST_P", "TYPED_TEST", "INSTANTIATE_TEST_SUITE_P", "MATCHER", "MATCHER_P",
    "MATCHER_P2", "ACTION", "namespace", "using", "struct", "class", "enum", "union", "return", "if",
    "for", "while", "switch", "static_assert", "template", "typedef", "friend", "Q_DECLARE_METATYPE",
}


def defined_functions(text):
    names = set()
    lines = text.split("\n")
    for i, line in enumerate(lines):
        match = _DEFINITION.match(line)
        if not match:
            continue
        first = line.split()[0].split("(")[0]
        if first in _NOT_A_RETURN_TYPE or match.group(1):
            continue  # a macro, a keyword or a member of a class
        name = match.group(2)
        if name.startswith("operator"):
            continue
        following = " ".join(lines[i:i + 8])
        semicolon, brace = following.find(";"), following.find("{")
        if brace < 0 or 0 <= semicolon < brace:
            continue  # a declaration
        names.add(name)
    return names


def findings(programs, read):
    """programs: (name, [file, ...]); read(file) -> text."""
    found = []
    for program, files in programs:
        by_name = {}
        for path in files:
            for name in defined_functions(read(path)):
                by_name.setdefault(name, []).append(path)
        for name, paths in sorted(by_name.items()):
            if len(paths) > 1:
                found.append(f"{program}: {name}() is defined in {', '.join(paths)}")
    return found


def read_programs(listing):
    programs = []
    with open(listing, encoding="utf-8") as f:
        for line in f:
            words = line.split()
            if words:
                programs.append((words[0], words[1:]))
    return programs


def check(checkout, build):
    listing = os.path.join(build, "tests", "test_programs.txt")
    if not os.path.exists(listing):
        print(f"check_test_programs: {listing} is missing (configure the build first)")
        return 1

    def read(path):
        with open(os.path.join(checkout, path), encoding="utf-8") as f:
            return f.read()

    found = findings(read_programs(listing), read)
    for line in found:
        print(line)
    if found:
        print("check_test_programs: give the helpers names of their own, or move a shared one to tests/support/")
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
    with tempfile.TemporaryDirectory() as build:
        os.makedirs(os.path.join(build, "tests"))
        with open(os.path.join(build, "tests", "test_programs.txt"), "w", encoding="utf-8") as f:
            f.write("test_x tests/x/a_test.cpp tests/x/c.h\n\ntest_y tests/y/b_test.cpp\n")
        expect("the listing", read_programs(os.path.join(build, "tests", "test_programs.txt")),
               [("test_x", ["tests/x/a_test.cpp", "tests/x/c.h"]), ("test_y", ["tests/y/b_test.cpp"])])
    for failure in failures:
        print(failure)
    print("check_test_programs self-test:", "failed" if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    if sys.argv[1:] == ["--self-test"]:
        sys.exit(self_test())
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(check(sys.argv[1], sys.argv[2]))
