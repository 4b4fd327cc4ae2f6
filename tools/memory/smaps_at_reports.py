#!/usr/bin/env python3
"""Where the till's memory is at each report of the memory probe, in a real X window.

Starts an Xvfb of its own (-displayfd, so runs beside each other never share a
display), the simulated back-end and build/bench/till_memory_probe with --sales,
as memory_bench's real-window benchmark does, and at each report of the probe
(home, the sales screen, after the full scroll) prints /proc/PID/smaps_rollup and
the resident memory by mapping, with the change since the report before.

  tools/memory/smaps_at_reports.py [--build DIR] [--linger-ms N] [--trim]
                                   [--probe-arg ARG ...] [--env NAME=VALUE ...] [-- WRAPPER ...]

--trim      also calls malloc_trim(0) in the probe through gdb at each report and
            prints what is left (the heap's free pages that glibc kept).
--env       sets a variable for the probe (MALLOC_ARENA_MAX=1, ...).
-- WRAPPER  runs the probe under a wrapper, e.g. -- heaptrack -o /tmp/heap
            (with --probe-arg --end-at --probe-arg sales --probe-arg --exit).
"""
import argparse
import collections
import os
import re
import subprocess
import sys
import tempfile


def home_environment(folder):
    environment = dict(os.environ)
    environment.update(HOME=folder, XDG_CONFIG_HOME=folder + '/.config', XDG_DATA_HOME=folder + '/.local/share',
                       XDG_CACHE_HOME=folder + '/.cache', QT_QPA_PLATFORM='offscreen')
    return environment


def by_mapping(pid):
    resident = collections.Counter()
    name = None
    with open(f'/proc/{pid}/smaps') as smaps:
        for line in smaps:
            fields = line.split()
            if re.match(r'^[0-9a-f]+-[0-9a-f]+ ', line):
                name = fields[5] if len(fields) > 5 else '[anonymous]'
                name = os.path.basename(name) if name.startswith('/') else name
            elif fields[0] == 'Rss:':
                resident[name] += int(fields[1])
    return resident


def rollup(pid):
    wanted = ('Rss', 'Pss', 'Private_Dirty', 'Private_Clean', 'Shared_Clean', 'Anonymous')
    values = {}
    with open(f'/proc/{pid}/smaps_rollup') as lines:
        for line in lines:
            key = line.split(':')[0]
            if key in wanted:
                values[key] = int(line.split()[1])
    return values


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--build', default=os.path.join(os.path.dirname(__file__), '../../build'))
    parser.add_argument('--linger-ms', default='1500')
    parser.add_argument('--trim', action='store_true')
    parser.add_argument('--probe-arg', action='append', default=[])
    parser.add_argument('--env', action='append', default=[])
    parser.add_argument('--top', type=int, default=30)
    parser.add_argument('wrapper', nargs='*')
    args = parser.parse_args()
    bench = os.path.join(args.build, 'bench')
    backend_program = os.path.join(args.build, 'testing/backend/oklavo_backend_sim')
    if not os.path.exists(backend_program):
        found = subprocess.run(['find', args.build, '-name', 'oklavo_backend_sim', '-type', 'f'],
                               capture_output=True, text=True).stdout.split()
        backend_program = found[0]

    xvfb = subprocess.Popen(['Xvfb', '-displayfd', '1', '-screen', '0', '1280x800x24', '-nolisten', 'tcp'],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    display = ':' + xvfb.stdout.readline().decode().strip()
    backend = subprocess.Popen([backend_program, '--port', '0'], env=home_environment(tempfile.mkdtemp()),
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    address = None
    while address is None:
        match = re.search(r'listening on (\S+)', backend.stdout.readline())
        address = match and match.group(1)
    environment = home_environment(tempfile.mkdtemp())
    environment.update(QT_QPA_PLATFORM='xcb', DISPLAY=display)
    environment.pop('XAUTHORITY', None)
    environment.update(dict(pair.split('=', 1) for pair in args.env))
    subprocess.run([os.path.join(bench, 'till_settings_probe'), address], env=environment, check=True)
    probe = subprocess.Popen(args.wrapper + [os.path.join(bench, 'till_memory_probe'), '3000', '--sales',
                                             '--linger-ms', args.linger_ms] + args.probe_arg,
                             env=environment, stdout=subprocess.PIPE, text=True)
    before = None
    try:
        for line in probe.stdout:
            print(line.rstrip(), flush=True)
            if 'rss-kb' not in line:
                continue
            pid = probe.pid
            if args.wrapper:
                children = subprocess.run(['pgrep', '-P', str(probe.pid)], capture_output=True, text=True).stdout.split()
                if children:
                    pid = int(children[-1])
            mappings = by_mapping(pid)
            print('  smaps_rollup (kB):', rollup(pid))
            print(f'  total {sum(mappings.values()) / 1024:.1f} MB')
            for name, kb in mappings.most_common(args.top):
                change = '' if before is None else f'  ({(kb - before.get(name, 0)) / 1024:+.2f})'
                print(f'  {kb / 1024:7.2f} {name}{change}')
            before = mappings
            if args.trim:
                subprocess.run(['gdb', '-p', str(pid), '-batch', '-ex', 'call (int)malloc_trim(0)'], capture_output=True)
                after = by_mapping(pid)
                print(f'  after malloc_trim(0): [heap] {after.get("[heap]", 0) / 1024:.2f} MB, '
                      f'anonymous {after.get("[anonymous]", 0) / 1024:.2f} MB, total {sum(after.values()) / 1024:.1f} MB',
                      flush=True)
    finally:
        probe.wait()
        backend.terminate()
        xvfb.terminate()


if __name__ == '__main__':
    sys.exit(main())
