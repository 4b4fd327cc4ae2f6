#!/usr/bin/env python3
"""The till's libraries load the media libraries only through the media module:
neither the till's library nor the app library names Qt Multimedia, Qt PDF or ZXing
among the libraries it needs (DT_NEEDED, `readelf -d`), and the media module
does, and exports its entry.

Usage: check_media_needed.py MODULE LIBRARY... | --self-test
"""
import re
import subprocess
import sys

# Loaded by the media module only.
MEDIA = re.compile(r'^lib(Qt6Multimedia|Qt6Pdf|ZXing|pulse|sndfile)\b', re.I)
ENTRY = 'oklavo_media_functions'
NEEDED = re.compile(r'\(NEEDED\)\s+Shared library: \[([^\]]+)\]')


def needed(dynamic_section):
    return NEEDED.findall(dynamic_section)


def problems(module_needed, module_symbols, libraries):
    """libraries: {path: [needed names]}. Returns the list of faults."""
    found = []
    for path, names in libraries.items():
        for name in names:
            if MEDIA.match(name):
                found.append('%s needs %s: load it through the media module (core/media/media_module.h)' % (path, name))
    if not any(MEDIA.match(n) and n.lower().startswith('libqt6multimedia') for n in module_needed):
        found.append('the media module does not need Qt Multimedia: is it the module?')
    if ENTRY not in module_symbols:
        found.append('the media module does not export %s' % ENTRY)
    return found


def readelf(*args):
    return subprocess.run(['readelf', *args], check=True, capture_output=True, text=True).stdout


def self_test():
    till = '0x1 (NEEDED) Shared library: [libQt6Quick.so.6]\n0x1 (NEEDED) Shared library: [libc.so.6]\n'
    linked = till + '0x1 (NEEDED) Shared library: [libQt6Multimedia.so.6]\n0x1 (NEEDED) Shared library: [libZXing.so.1]\n'
    module = '0x1 (NEEDED) Shared library: [libQt6Multimedia.so.6]\n'
    assert problems(needed(module), ENTRY, {'till': needed(till)}) == []
    faults = problems(needed(module), ENTRY, {'till': needed(linked)})
    assert len(faults) == 2 and 'libQt6Multimedia' in faults[0] and 'libZXing' in faults[1], faults
    assert len(problems(needed(till), ENTRY, {})) == 1
    assert len(problems(needed(module), 'other_symbol', {})) == 1
    print('self-test passed')


def main(argv):
    if argv[1:] == ['--self-test']:
        self_test()
        return 0
    if len(argv) < 3:
        print(__doc__)
        return 2
    module, libraries = argv[1], argv[2:]
    faults = problems(needed(readelf('-d', module)), readelf('--dyn-syms', '-W', module),
                      {path: needed(readelf('-d', path)) for path in libraries})
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
