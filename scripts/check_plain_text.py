#!/usr/bin/env python3
"""Every text element in our QML shows its text as plain text.

Server data (names, messages, product titles) reaches many labels; with Qt's
default (AutoText) a string that looks like markup would be rendered as rich
text and could even make the till fetch an image from another host. So every
`Text` and `Label` element states `textFormat: Text.PlainText`.

Usage: check_plain_text.py ROOT [--fix]   (reads ROOT/app and ROOT/feature)
"""
import re
import sys
from pathlib import Path

OPEN = re.compile(r'(?<![\w.])(Text|Label)\s*\{')
RULE = 'textFormat: Text.PlainText'


def block_end(s, start):
    depth = 0
    i = start
    in_str = None
    while i < len(s):
        ch = s[i]
        if in_str:
            if ch == '\\':
                i += 2
                continue
            if ch == in_str:
                in_str = None
        elif ch in '"\'':
            in_str = ch
        elif ch == '{':
            depth += 1
        elif ch == '}':
            depth -= 1
            if depth == 0:
                return i
        i += 1
    return len(s)


def top_level(body):
    """The text of a block without its nested blocks."""
    out, depth = [], 0
    for ch in body:
        if ch == '{':
            depth += 1
        elif ch == '}':
            depth -= 1
        elif depth == 0:
            out.append(ch)
    return ''.join(out)


def problems(s):
    found = []
    for m in OPEN.finditer(s):
        brace = m.end() - 1
        end = block_end(s, brace)
        if RULE not in top_level(s[brace + 1:end]):
            found.append(m.start())
    return found


def fix(s):
    for pos in reversed(problems(s)):
        brace = s.index('{', pos)
        line_start = s.rfind('\n', 0, pos) + 1
        indent = re.match(r'\s*', s[line_start:]).group(0)
        rest = s[brace + 1:]
        if rest.lstrip(' ').startswith('\n'):
            s = s[:brace + 1] + '\n' + indent + '    ' + RULE + s[brace + 1:]
        else:
            s = s[:brace + 1] + ' ' + RULE + ';' + s[brace + 1:]
    return s


def self_test():
    cases = [
        ('Text { text: "a" }', 1),
        ('Text { textFormat: Text.PlainText; text: "a" }', 0),
        ('Label {\n    text: name\n}', 1),
        # The rule of a nested element does not count for the outer one.
        ('Text {\n    Text { textFormat: Text.PlainText }\n}', 1),
        ('FitText { text: "a" }', 0),
        ('Text { text: "{" }', 1),
    ]
    failed = 0
    for source, expected in cases:
        got = len(problems(source))
        fixed = problems(fix(source))
        if got != expected or fixed:
            print(f'self-test: {source!r}: {got} found, {expected} expected, {len(fixed)} left after fixing')
            failed += 1
    return 1 if failed else 0


def main():
    if '--self-test' in sys.argv:
        return self_test()
    root = Path(sys.argv[1])
    do_fix = '--fix' in sys.argv
    bad = []
    paths = sorted(p for folder in ('app', 'feature') for p in (root / folder).glob('**/*.qml'))
    for path in paths:
        s = path.read_text(encoding='utf-8')
        if do_fix:
            fixed = fix(s)
            if fixed != s:
                path.write_text(fixed, encoding='utf-8')
            s = fixed
        for pos in problems(s):
            bad.append(f'{path.relative_to(root)}:{s.count(chr(10), 0, pos) + 1}')
    for b in bad:
        print(f'{b}: a text element without {RULE}')
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
