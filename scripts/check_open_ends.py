#!/usr/bin/env python3
"""The registry's open ports: every type the code asks the service registry for
where it may be missing (isRegistered<T>, ifRegistered<T>, optionalService<T>)
is either registered by some registration (register...<T>) or named as an
open end in app/composition/registry_ports.cpp (OKLAVO_REGISTRY_PORT(T)),
whose line in scripts/open_ends.txt says what will fill it.

Usage: check_open_ends.py ROOT | --self-test
"""
import os
import re
import sys

LOOKUP = re.compile(r'\b(?:isRegistered|ifRegistered|optionalService)<\s*([A-Za-z_][\w:]*)\s*>')
REGISTER = re.compile(r'\bregister(?:Singleton|LazySingleton|Factory|HubService)<\s*([A-Za-z_][\w:]*)\s*>')
TEMPLATE_PARAM = re.compile(r'template\s*<[^>]*\b(?:typename|class)\s+(\w+)')
PORT = re.compile(r'^OKLAVO_REGISTRY_PORT\(\s*(\w+)\s*\)', re.M)
PORTS_FILE = 'app/composition/registry_ports.cpp'


def bare(name):
    return name.split('::')[-1]


def scan(files):
    """files: {path: text}. Returns (lookups {type: [path:line]}, registered set, ports set)."""
    lookups, registered, ports = {}, set(), set()
    for path, text in files.items():
        params = set(TEMPLATE_PARAM.findall(text))
        for m in ([] if path == PORTS_FILE else LOOKUP.finditer(text)):
            name = bare(m.group(1))
            if name in params:
                continue
            line = text.count('\n', 0, m.start()) + 1
            lookups.setdefault(name, []).append('%s:%d' % (path, line))
        for m in REGISTER.finditer(text):
            registered.add(bare(m.group(1)))
        if path == PORTS_FILE:
            ports.update(PORT.findall(text))
    return lookups, registered, ports


def problems(files):
    lookups, registered, ports = scan(files)
    out = []
    for name in sorted(lookups):
        if name in registered or name in ports:
            continue
        out.append('%s is looked up where it may be missing (%s) and nothing registers it: register it in '
                   'app/composition/, or add OKLAVO_REGISTRY_PORT(%s) to %s and the line '
                   '"registry %s — <the capability that will fill it>" to scripts/open_ends.txt'
                   % (name, ', '.join(lookups[name][:3]), name, PORTS_FILE, name))
    for name in sorted(ports):
        if name in registered:
            out.append('%s is registered now: remove OKLAVO_REGISTRY_PORT(%s) from %s and its line from '
                       'scripts/open_ends.txt' % (name, name, PORTS_FILE))
    return out


def read_tree(root):
    files = {}
    for top in ('app', 'core', 'feature'):
        for folder, _, names in os.walk(os.path.join(root, top)):
            for n in names:
                if n.endswith(('.cpp', '.h')):
                    p = os.path.join(folder, n)
                    with open(p, encoding='utf-8') as f:
                        files[os.path.relpath(p, root)] = f.read()
    return files


def self_test():
    files = {
        'core/a.cpp': 'if (r.isRegistered<Foo>()) {}\nauto b = ifRegistered<oklavo::Bar>();\n'
                      'template <typename T> void f() { r.isRegistered<T>(); }\n',
        'app/composition/injection.cpp': 'l.registerLazySingleton<Bar>([] {});\n',
        PORTS_FILE: 'OKLAVO_REGISTRY_PORT(Baz)\n',
    }
    found = problems(files)
    assert len(found) == 1 and found[0].startswith('Foo is looked up'), found
    files['core/b.cpp'] = 'l.registerSingleton<Baz>(f);\n'
    files[PORTS_FILE] = 'OKLAVO_REGISTRY_PORT(Foo)\nOKLAVO_REGISTRY_PORT(Baz)\n'
    found = problems(files)
    assert len(found) == 1 and found[0].startswith('Baz is registered now'), found
    print('check_open_ends self-test passed')
    return 0


def main(argv):
    if len(argv) == 2 and argv[1] == '--self-test':
        return self_test()
    if len(argv) != 2:
        print(__doc__)
        return 2
    found = problems(read_tree(argv[1]))
    for p in found:
        print('open ends: ' + p)
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
