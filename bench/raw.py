"""Reads the raw figures that bench/run.sh measured into a Run.

run.sh writes one file of raw figures, one record a line (bench/requests.py's
lines are appended to it), and keeps a copy as bench/raw.txt in its build
folder. read_raw() turns that file into a Run: plain data, nothing computed.
"""

from dataclasses import dataclass, field
from typing import Optional

KIB = 1024
MIB = 1024 * 1024


@dataclass
class Run:
    """The records of one raw file, as read: no figure is computed here."""
    machine: dict = field(default_factory=dict)  # key -> text
    sizes: dict = field(default_factory=dict)  # "exe", "picture", "picture_file" -> bytes
    startup: dict = field(default_factory=dict)  # name -> [(round, visible ms, ready ms)]
    switch: dict = field(default_factory=dict)  # name -> [(round, visible ms, ready ms)]
    memory: dict = field(default_factory=dict)  # (name, window) -> [reading dict]
    smaps: dict = field(default_factory=dict)  # "name-window" -> {mapping: (rss KiB, anon KiB)}
    copies: dict = field(default_factory=dict)  # (cache, means) -> [seconds]
    cpu: dict = field(default_factory=dict)  # (cache, means) -> [processor seconds]
    closes: dict = field(default_factory=dict)  # means -> slowest close under strace, seconds
    dd: dict = field(default_factory=dict)  # (cache, block size) -> [(seconds, processor seconds)]
    resident: dict = field(default_factory=dict)  # cache -> [bytes of the source in the page cache]
    syscalls: dict = field(default_factory=dict)  # means -> [(call, size, count)]
    server: dict = field(default_factory=dict)  # name -> {what: count}
    drop_caches: str = "not tried"
    copy_bytes: int = 0
    syscall_bytes: int = 0
    elapsed: Optional[int] = None  # seconds


def _memory_reading(f):
    # memory <name> <window> <round> <private> <ws> <pagefile> [VmRSS RssAnon RssFile RssShmem]
    private, ws, pagefile = int(f[4]), int(f[5]), int(f[6])
    host = [int(x) * KIB for x in f[7:11]]
    return {
        # Windows documents both as the commit charge; Wine 8 fills only
        # PagefileUsage for another process.
        "private": private if private else pagefile,
        "private_field": private,
        "ws": ws,
        "vmrss": host[0] if host else 0,
        "rssanon": host[1] if len(host) > 1 else 0,
        "shmem": host[3] if len(host) > 3 else 0,
    }


def _add(table, key, value):
    table.setdefault(key, []).append(value)


def _machine(run, f):
    run.machine[f[1]] = " ".join(f[2:])


def _size(run, f):
    run.sizes[f[1]] = int(f[2])


def _timed_record(run, f):
    """startup or switch: into the table of that name."""
    _add(getattr(run, f[0]), f[1], (int(f[2]), float(f[3]), float(f[4])))


def _memory_record(run, f):
    _add(run.memory, (f[1], f[2]), _memory_reading(f))


def _smaps(run, f):
    run.smaps.setdefault(f[1], {})[" ".join(f[2:-2])] = (int(f[-2]), int(f[-1]))


def _copy_record(run, f):
    _add(run.copies, (f[1], f[2]), float(f[4]))


def _cpu(run, f):
    _add(run.cpu, (f[1], f[2]), float(f[4]))


def _close(run, f):
    run.closes[f[1]] = float(f[2])


def _dd(run, f):
    _add(run.dd, (f[1], int(f[2])), (float(f[4]), float(f[5])))


def _resident(run, f):
    _add(run.resident, f[1], int(f[4]))


def _syscall(run, f):
    _add(run.syscalls, f[1], (f[2], int(f[3]), int(f[4])))


def _server(run, f):
    run.server.setdefault(f[1], {})[f[2]] = int(f[3])


def _drop_caches(run, f):
    run.drop_caches = f[1]


def _copy_bytes(run, f):
    run.copy_bytes = int(f[1])


def _syscall_bytes(run, f):
    run.syscall_bytes = int(f[1])


def _elapsed(run, f):
    run.elapsed = int(f[1])


# One entry per kind of record that run.sh writes: the least number of fields
# (the kind included) and what the record adds to the Run.
RECORDS = {
    "machine": (2, _machine),  # machine <key> <text...>
    "size": (3, _size),  # size <what> <bytes>
    "startup": (5, _timed_record),  # startup <name> <round> <visible ms> <ready ms>
    "switch": (5, _timed_record),  # switch <name> <round> <visible ms> <ready ms>
    "memory": (7, _memory_record),  # see _memory_reading
    "smaps": (5, _smaps),  # smaps <name-window> <mapping...> <rss KiB> <anon KiB>
    "copy": (5, _copy_record),  # copy <cache> <means> <round> <seconds>
    "cpu": (5, _cpu),  # cpu <cache> <means> <round> <processor seconds>
    "close": (3, _close),  # close <means> <seconds>
    "dd": (6, _dd),  # dd <cache> <block size> <round> <seconds> <processor seconds>
    "resident": (5, _resident),  # resident <cache> <means> <round> <bytes>
    "syscall": (5, _syscall),  # syscall <means> <call> <size> <count>
    "server": (4, _server),  # server <name> <what> <count>
    "drop_caches": (2, _drop_caches),  # drop_caches allowed|refused
    "copy_bytes": (2, _copy_bytes),
    "syscall_bytes": (2, _syscall_bytes),
    "elapsed": (2, _elapsed),  # elapsed <seconds>
}


def parse_raw(lines):
    """The Run of the raw file's lines. A record of an unknown kind, or one
    with too few fields or a field that is not a number where one belongs,
    is an error that names its line: a report is not written from a file it
    misreads."""
    run = Run()
    for number, line in enumerate(lines, 1):
        f = line.split()
        if not f:
            continue
        if f[0] not in RECORDS:
            raise ValueError("line %d: unknown record %r" % (number, f[0]))
        least, apply = RECORDS[f[0]]
        if len(f) < least:
            raise ValueError("line %d: %s record with %d fields, needs %d"
                             % (number, f[0], len(f), least))
        try:
            apply(run, f)
        except ValueError as e:
            raise ValueError("line %d: %s" % (number, e)) from None
    return run


def read_raw(path):
    """The Run of the raw file that run.sh wrote."""
    with open(path, encoding="utf-8") as lines:
        return parse_raw(lines)
