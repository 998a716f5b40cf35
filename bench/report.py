"""Writes docs/performance.md from the raw figures that bench/run.sh measured.

Usage: python3 report.py <raw figures>   (the document goes to standard output)

run.sh writes one file of raw figures, one record a line (bench/requests.py's
lines are appended to it), and keeps a copy as bench/raw.txt in its build
folder. This script has three sections:

1. the parser: read_raw() turns that file into a Run, plain data and nothing
   computed;
2. the targets: TARGETS, one row per measured quantity with its target, its
   direction and how it is computed;
3. the writers: one function per section of the document, each turning the
   Run and the targets into Markdown tables.

Nothing here is a measurement of its own: every number in the document comes
from the raw file of the run. The reasons behind the figures are kept by hand
in docs/performance-notes.md, which the document links to; the document itself
holds the figures, in tables.
"""

import random
import statistics
import sys
from dataclasses import dataclass, field
from typing import Callable, Optional

KIB = 1024
MIB = 1024 * 1024

CACHES = {
    "warm": "warm cache, new target",
    "cold": "source not cached, new target",
    "replace": "warm cache, existing target",
}

MEANS = {
    "copyfile": "CopyFileA",
    "install": "Install copy",
    "installtwin": "The Install copy's twin",
    "execute": "`TcopyFile::Execute`",
    "executetwin": "`TcopyFile::Execute`'s twin",
    "cp": "`cp`",
}

# Each copy of ours and its hand-written twin: the same system calls with
# nothing of ours between them.
TWINS = {"install": "installtwin", "execute": "executetwin"}

# The block sizes of CopyFileA under Wine, of the Install copy and of Execute,
# as run.sh's loop and dd rounds use them.
BLOCK_SIZES = (65536, 61440, 64000)


# =============================================================================
# 1. What run.sh measured
# =============================================================================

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
    with open(path, encoding="utf-8") as raw:
        return parse_raw(raw)


# =============================================================================
# 2. The targets, and the figures derived from the Run
# =============================================================================

# The limits of the targets.
STARTUP_MAX = 1.10  # program / bare program, launch to window visible
STARTUP_HANDMADE_MAX = 1.02  # program / hand-made windows, launch to window visible
SWITCH_MAX = 1.05  # program / hand-made windows, OK pressed to installer window visible
INSTALL_MIN = 0.95  # Install copy throughput / CopyFileA, onto a new target
EXECUTE_MIN = 0.90  # Execute throughput / CopyFileA, onto a new target
TWIN_MIN = 0.98  # each copy's throughput / its hand-written twin's, in every cache state
MEMORY_EXTRA_MAX = 5 * MIB  # over the bare program, each figure, each window
EXE_EXTRA_MAX = 600 * KIB  # .exe over the picture it carries


def median(xs):
    return statistics.median(xs)


def visible(run, name, table="startup"):
    return [v for _, v, _ in getattr(run, table).get(name, [])]


def ready(run, name, table="startup"):
    return [r for _, _, r in getattr(run, table).get(name, [])]


def copy_ratio(run, cache, subject, reference):
    """median(reference time) / median(subject time), or None."""
    s, r = run.copies.get((cache, subject)), run.copies.get((cache, reference))
    if not s or not r:
        return None
    return median(r) / median(s)


def caches_measured(run):
    return [c for c in CACHES if run.copies.get((c, "copyfile"))]


# The 95 % interval of a ratio of medians: a bootstrap over the run's rounds
# (each round's samples of both sides drawn together, as they were measured
# side by side), with a fixed seed so that one raw file always gives one
# document.
BOOTSTRAP_DRAWS = 2000
BOOTSTRAP_SEED = 20261217


def ratio_interval(pairs, draws=BOOTSTRAP_DRAWS):
    """(low, high) of median(numerators) / median(denominators) over rounds
    drawn with replacement from `pairs`, one (numerator, denominator) a
    round; None without a pair."""
    if not pairs:
        return None
    rng = random.Random(BOOTSTRAP_SEED)
    n = len(pairs)
    ratios = []
    for _ in range(draws):
        drawn = [pairs[rng.randrange(n)] for _ in range(n)]
        ratios.append(median([a for a, _ in drawn]) / median([b for _, b in drawn]))
    ratios.sort()
    return ratios[int(0.025 * (draws - 1))], ratios[int(round(0.975 * (draws - 1)))]


def round_pairs(run, subject, reference, table="startup"):
    """(subject, reference) visible times of the rounds both were measured in."""
    samples = getattr(run, table)
    ref = {r: v for r, v, _ in samples.get(reference, [])}
    return [(v, ref[r]) for r, v, _ in samples.get(subject, []) if r in ref]


def paired_ratios(run, pick, reference="bare", table="startup"):
    """Each program sample over the reference's sample of the same round."""
    samples = getattr(run, table)
    ref = {r: pick((r, v, d)) for r, v, d in samples.get(reference, [])}
    return [pick((r, v, d)) / ref[r] for r, v, d in samples.get("program", []) if r in ref]


def memory_median(run, name, window, key):
    readings = run.memory.get((name, window))
    return median([m[key] for m in readings]) if readings else None


def smaps_difference(run, mapping):
    """Resident KiB of one mapping, program's main window over bare program."""
    p, b = run.smaps.get("program-main", {}), run.smaps.get("bare-main", {})
    return p.get(mapping, (0, 0))[0] - b.get(mapping, (0, 0))[0]


@dataclass(frozen=True)
class Target:
    """One measured quantity against its target."""
    measure: str
    how: str  # how the figure is computed, in words
    direction: str  # "at most" (lower is better) or "at least"
    limit: float
    compute: Callable  # Run -> (subject, reference, figure), or None if not measured
    side: Callable  # formats subject and reference
    figure_format: str  # formats the figure
    limit_format: str  # formats the limit
    unit: float = 1  # what the figure and the limit are written in
    reference_note: str = ""

    def met(self, figure):
        return figure <= self.limit if self.direction == "at most" else figure >= self.limit

    def shown(self, figure, interval):
        """"met" when the interval's far end meets the target, "missed" when
        its near end does not either, "not shown" when it straddles the
        target; without an interval, the figure alone decides."""
        if interval is None:
            return "met" if self.met(figure) else "missed"
        low, high = interval
        near, far = (low, high) if self.direction == "at most" else (high, low)
        if self.met(far):
            return "met"
        return "not shown" if self.met(near) else "missed"


@dataclass(frozen=True)
class Result:
    target: Target
    subject: float
    reference: float
    figure: float
    interval: Optional[tuple] = None  # the figure's 95 % interval, for a ratio

    @property
    def verdict(self):
        return self.target.shown(self.figure, self.interval)

    @property
    def met(self):
        return self.verdict == "met"


def ms(x):
    return "%.1f ms" % x


def sec(x):
    return "%.3f s" % x


def mib(x):
    return "%.2f MiB" % (x / MIB)


def kib(x):
    return "%.1f KiB" % (x / KIB)


def _visible_ratio(reference, table="startup"):
    def compute(run):
        p, b = visible(run, "program", table), visible(run, reference, table)
        if not p or not b:
            return None
        return (median(p), median(b), median(p) / median(b),
                ratio_interval(round_pairs(run, "program", reference, table)))
    return compute


_startup = _visible_ratio("bare")


def copy_interval(run, cache, subject, reference):
    """The 95 % interval of copy_ratio, or None."""
    s, r = run.copies.get((cache, subject)), run.copies.get((cache, reference))
    if not s or not r:
        return None
    # The rounds took turns, one copy of each a round, in the same order.
    return ratio_interval(list(zip(r, s)))


def _copy(cache, subject, reference="copyfile"):
    def compute(run):
        ratio = copy_ratio(run, cache, subject, reference)
        if ratio is None:
            return None
        s, r = run.copies[(cache, subject)], run.copies[(cache, reference)]
        return median(s), median(r), ratio, copy_interval(run, cache, subject, reference)
    return compute


def _memory(window, key):
    def compute(run):
        p = memory_median(run, "program", window, key)
        b = memory_median(run, "bare", "main", key)
        if p is None or b is None:
            return None
        return p, b, p - b
    return compute


def _exe(run):
    if "exe" not in run.sizes or "picture" not in run.sizes:
        return None
    exe, pic = run.sizes["exe"], run.sizes["picture"]
    return exe, pic, exe - pic


_STARTUP_HOW = "median(program) / median(bare program)"
_HANDMADE_HOW = "median(program) / median(hand-made windows)"
_COPY_HOW = "median(CopyFileA time) / median(%s time)"
_TWIN_HOW = "median(twin's time) / median(%s time)"
_MEMORY_HOW = "median(program) − median(bare program)"


def _copy_target(subject, cache, limit):
    return Target("%s, %s, throughput against CopyFileA" % (MEANS[subject], CACHES[cache]),
                  _COPY_HOW % MEANS[subject], "at least", limit, _copy(cache, subject),
                  sec, "%.3f", "%.2f")


def _twin_target(subject, cache):
    return Target("%s, %s, throughput against its hand-written twin" % (MEANS[subject], CACHES[cache]),
                  _TWIN_HOW % MEANS[subject], "at least", TWIN_MIN, _copy(cache, subject, TWINS[subject]),
                  sec, "%.3f", "%.2f", reference_note=" (twin)")


def _memory_target(label, key, window):
    return Target("Memory, %s, %s window shown" % (label, window), _MEMORY_HOW, "at most",
                  MEMORY_EXTRA_MAX, _memory("main" if window == "main" else "installer", key),
                  mib, "%+.2f MiB", "+%.2f MiB", MIB, " (bare program)")


TARGETS = [
    Target("Start-up, launch to main window visible", _STARTUP_HOW, "at most", STARTUP_MAX,
           _startup, ms, "%.2f x", "%.2f x"),
    Target("Start-up, launch to main window visible, against the same windows made by hand",
           _HANDMADE_HOW, "at most", STARTUP_HANDMADE_MAX, _visible_ratio("handmade"), ms,
           "%.2f x", "%.2f x", reference_note=" (hand-made windows)"),
    Target("Switch to the installer window, OK pressed to installer window visible",
           _HANDMADE_HOW, "at most", SWITCH_MAX, _visible_ratio("handmade", "switch"), ms,
           "%.2f x", "%.2f x", reference_note=" (hand-made windows)"),
    _copy_target("install", "warm", INSTALL_MIN),
    _copy_target("execute", "warm", EXECUTE_MIN),
    _copy_target("install", "cold", INSTALL_MIN),
    _copy_target("execute", "cold", EXECUTE_MIN),
    *[_twin_target(subject, cache) for cache in CACHES for subject in TWINS],
    _memory_target("private bytes", "private", "main"),
    _memory_target("working set", "ws", "main"),
    _memory_target("private bytes", "private", "installer"),
    _memory_target("working set", "ws", "installer"),
    Target("Size of the .exe against the picture it carries", ".exe size − picture size",
           "at most", EXE_EXTRA_MAX, _exe, kib, "%+.1f KiB", "+%.1f KiB", KIB),
]


def evaluate(run, targets=TARGETS):
    """The targets that the run measured, each with its figures."""
    results = []
    for t in targets:
        got = t.compute(run)
        if got is not None:
            results.append(Result(t, *got))
    return results


# =============================================================================
# 3. The writers: one function per section, each a list of lines
# =============================================================================

def spread(xs, fmt):
    return "%s (%s–%s, n=%d)" % (fmt(median(xs)), fmt(min(xs)), fmt(max(xs)), len(xs))


def seconds2(x):
    return "%.2f s" % x


def verdict(shown):
    return {"met": "met", "missed": "**missed**"}.get(shown, shown)


def interval_text(r):
    if r.interval is None:
        return "—"
    fmt, unit = r.target.figure_format, r.target.unit
    return "%s – %s" % (fmt % (r.interval[0] / unit), fmt % (r.interval[1] / unit))


def table(header, rows):
    """A Markdown table of a header and rows, each a list of cells."""
    def line(cells):
        return "|%s|" % "|".join(" %s " % c if c != "" else " " for c in cells)
    out = [line(header), "|%s|" % "|".join("---" for _ in header)]
    return out + [line(row) for row in rows] + [""]


def write_header(run):
    return [
        "# Performance",
        "",
        "Written by `bench/run.sh` from one run (its date and length are in the "
        "Machine table); every figure below was measured in that run. Run it "
        "again with `bash bench/run.sh` (as root, or with the packages it names "
        "installed); it builds what it needs, measures and rewrites this file. "
        "Why the figures are what they are is told in "
        "[performance-notes.md](performance-notes.md).",
        "",
        "Each comparison is made against a reference measured in the same run, "
        "interleaved with it (reference, subject, reference, subject, ...), and "
        "expressed as a ratio of medians, so that the load of other work on the "
        "machine falls on both sides alike. Spreads are given as median "
        "(minimum–maximum, number of samples).",
        "",
    ]


def write_machine(run):
    m = run.machine
    rows = [["Date of the run", m.get("date", "?")],
            ["Length of the run", "%.1f minutes" % (run.elapsed / 60) if run.elapsed else "?"],
            ["CPUs (`nproc`)", m.get("cpus", "?")]]
    if "memory" in m:
        rows.append(["Memory", "%.1f GiB" % (int(m["memory"]) / (1024 * MIB))])
    rows += [["CPU model", m.get("cpu", "?")],
             ["Kernel", m.get("kernel", "?")],
             ["System", m.get("os", "?")],
             ["Wine", m.get("wine", "?")],
             ["Cross compiler", "mingw-w64 GCC %s" % m.get("compiler", "?")],
             ["File system of the copies", m.get("filesystem", "?")],
             ["Load average at the start (1, 5, 15 min)", m.get("load", "?")]]
    return ["## Machine", ""] + table(["", ""], rows)


def write_targets(run, results):
    rows = []
    for r in results:
        t = r.target
        rows.append([t.measure, t.side(r.subject), t.side(r.reference) + t.reference_note,
                     t.figure_format % (r.figure / t.unit), interval_text(r), t.how,
                     "%s %s" % (t.direction, t.limit_format % (t.limit / t.unit)),
                     verdict(r.verdict)])
    return ["## Targets", "",
            "A ratio's 95 % interval comes from the run's own rounds (a bootstrap of the "
            "ratio of medians over rounds drawn with replacement); a target counts as met "
            "only when the interval's far end meets it, and as not shown when the interval "
            "straddles it.", ""] + table(
        ["Measure", "Subject", "Reference", "Ratio or difference", "95 % interval", "Computed as",
         "Target", ""], rows)


def ratio_rows(run, references, table="startup"):
    """The ratio rows of a start-up or switch table: for each reference that
    was measured, the ratio of medians and the median of the per-round
    ratios, visible and ready."""
    rows = []
    pv, pr = visible(run, "program", table), ready(run, "program", table)
    for name, suffix in references:
        bv, br = visible(run, name, table), ready(run, name, table)
        if not bv or not pv:
            continue
        rows.append(["Ratio of medians%s" % (", against " + suffix if suffix else ""),
                     "%.2f x" % (median(pv) / median(bv)), "%.2f x" % (median(pr) / median(br))])
    for name, suffix in references:
        pair_v = paired_ratios(run, lambda s: s[1], name, table)
        pair_r = paired_ratios(run, lambda s: s[2], name, table)
        if pair_v:
            rows.append(["Median of the per-round ratios%s (minimum–maximum)"
                         % (" against " + suffix if suffix else ""),
                         "%.2f x (%.2f–%.2f)" % (median(pair_v), min(pair_v), max(pair_v)),
                         "%.2f x (%.2f–%.2f)" % (median(pair_r), min(pair_r), max(pair_r))])
    return rows


def request_rows(row):
    """The rows of a table of wineserver requests, each made by
    row(label, key of bench/requests.py's counts, factor)."""
    return [
        row("All", "requests"),
        row("Windows created (`create_window`)", "windows"),
        row("Window classes registered (`create_class`)", "classes"),
        row("Display-settings checks (3 requests each)", "display_checks"),
        row("Requests of the display-settings checks", "display_checks", 3),
        row("Window property reads", "property_reads"),
        row("Other", "other"),
    ]


HANDMADE_TEXT = (
    "The second reference, `qd_bench_handmade` (bench/handmade.cpp), makes the program's own windows by "
    "hand in plain Win32, with no class library and no layout to read: the hidden "
    "owner window of the taskbar entry, the main window with its memo and its "
    "text, its two buttons and the picture (the program's BUTTONBAR bitmap, from "
    "the same file), of the same classes, styles, places, sizes and font, and the "
    "same icon and manifest: the least that this program's start-up can cost.")


def write_startup(run):
    handmade = bool(run.startup.get("handmade"))
    out = [
        "## Start-up",
        "",
        "`qd_bench_launch` (bench/launch.cpp) starts each program with CreateProcess "
        "under the run's wineserver and desktop (kept alive by a hidden window of "
        "its own) and polls every millisecond for the process's first visible "
        "top-level window of at least 64 x 64 pixels. *Visible* is the time from "
        "just before CreateProcess to that moment; *ready* is the time until that "
        "window's thread has answered a sent `WM_NULL`, that is, until its message "
        "loop runs. The window is then closed and the process waited for. The "
        "reference, `qd_bench_bare` (bench/bare.cpp), shows one empty window with "
        "the main window's style, place and client size (662 x 464) and nothing "
        "else: the least any program can do here. %s"
        % (HANDMADE_TEXT + " The three "
           "take turns in the orders of a Williams design, so that over each cycle of six "
           "rounds each starts as often in each place of a round and right after each "
           "other as often, after two rounds that are not counted." if handmade else
           "The two alternate, round after round, after two rounds that are not counted."),
        "",
        "Start-up ratio = %s%s; lower is better. As a check on the noise, the "
        "last row%s each program start over the %s start %s, "
        "round by round." % (_STARTUP_HOW, ", and against the second reference " + _HANDMADE_HOW
                             if handmade else "", "s take" if handmade else " takes",
                             "reference's" if handmade else "bare",
                             "of the same round" if handmade else "just before it"),
        "",
    ]
    rows = [["Bare program", spread(visible(run, "bare"), ms), spread(ready(run, "bare"), ms)]]
    if handmade:
        rows.append(["Hand-made windows", spread(visible(run, "handmade"), ms),
                     spread(ready(run, "handmade"), ms)])
    rows.append(["QuorlDezadur.exe", spread(visible(run, "program"), ms), spread(ready(run, "program"), ms)])
    rows += ratio_rows(run, (("bare", ""), ("handmade", "the hand-made windows")))
    out += table(["", "Visible", "Ready"], rows)
    b, h, p = run.server.get("bare", {}), run.server.get("handmade", {}), run.server.get("program", {})
    if b.get("requests") and p.get("requests"):
        out += ["What each asks of the wineserver from its start until its window shows "
                "(one more start of each under a wineserver that logs every request; "
                "bench/requests.py counts them):", ""]
        with_h = bool(h.get("requests"))

        def row(label, key, times=1):
            cells = [label, times * b[key]] + ([times * h[key]] if with_h else []) + [times * p[key]]
            cells.append("%+d" % (times * (p[key] - b[key])))
            if with_h:
                cells.append("%+d" % (times * (p[key] - h[key])))
            return cells
        header = ["Requests", "Bare program"] + (["Hand-made windows"] if with_h else []) + [
            "QuorlDezadur.exe", "Difference"] + (["Difference from the hand-made windows"] if with_h else [])
        out += table(header, request_rows(row))
    return out + [""]


def write_switch(run):
    if not run.switch.get("program") or not run.switch.get("handmade"):
        return []
    out = [
        "## Switch to the installer window",
        "",
        "`qd_bench_launch switch` starts each program, waits for its main window and "
        "its message loop, clicks \"Install Mod\" (a posted `BM_CLICK`), waits for "
        "the box that opens and for its loop, lets it settle for 0.2 s, then presses "
        "the box's OK button (a posted `BM_CLICK`). *Visible* is the time from just "
        "before that press to the moment a visible window with the installer "
        "window's caption is there, polled every millisecond; *ready* is the time "
        "until that window's thread has answered a sent `WM_NULL`. The process is "
        "then ended. The program's box is its own information box. While it is "
        "open, once its loop is idle, the program makes the installer window's "
        "system windows; when it closes, the main window hides and the installer "
        "window shows.",
        "",
        "The reference is the same hand-made program as for start-up: its "
        "\"Install Mod\" opens the system's own `MessageBox`, the least a box can "
        "cost, answered by the same posted press of its OK button. While the box "
        "is open, from a timer that its loop runs, it makes a window of the "
        "installer window's class, style, place and size (703 x 689 outside) with "
        "the same controls, as the program does at that moment: the read-only "
        "memo with its text, the two edits (one hidden), the \"Install\" button "
        "and the progress bar (the common-controls library loaded only then, as "
        "the program does); when the box has closed it hides its main window and "
        "shows that window, with its two labels painted. The two take turns, the "
        "order turning each round, after one round that is not counted.",
        "",
        "Switch ratio = %s; lower is better." % _HANDMADE_HOW,
        "",
    ]
    rows = [["Hand-made windows", spread(visible(run, "handmade", "switch"), ms),
             spread(ready(run, "handmade", "switch"), ms)],
            ["QuorlDezadur.exe", spread(visible(run, "program", "switch"), ms),
             spread(ready(run, "program", "switch"), ms)]]
    rows += ratio_rows(run, (("handmade", ""),), "switch")
    out += table(["", "Visible", "Ready"], rows)
    h, p = run.server.get("switch-handmade", {}), run.server.get("switch-program", {})
    if h.get("requests") and p.get("requests"):
        out += ["What each asks of the wineserver from the press of OK until the installer "
                "window shows (one more switch of each under a wineserver that logs every "
                "request; bench/requests.py counts the requests of the window's thread):", ""]

        def row(label, key, times=1):
            return [label, times * h[key], times * p[key], "%+d" % (times * (p[key] - h[key]))]
        out += table(["Requests", "Hand-made windows", "QuorlDezadur.exe", "Difference"],
                     request_rows(row))
    return out


def write_copies(run):
    caches = caches_measured(run)
    out = [
        "## Copies of a %.0f MiB file" % (run.copy_bytes / MIB),
        "",
        "`qd_bench_copy` (bench/copy.cpp), one process per copy, times one copy "
        "in-process from just before the first file is opened to just after the "
        "last one is closed:",
        "",
        "- *Install copy*: what the installer window's Install action does once "
        "its box is answered: the source opened for reading with writing denied "
        "(`TFileStream`), the target created, `target.CopyFrom(source, "
        "source.Size())` through its one 61440-byte buffer, then both released.",
        "- *`TcopyFile::Execute`*: the copy component with the two paths and "
        "`Warning` off, 64000-byte blocks through its one buffer.",
        "- *Twins*: each of the two copies written out by hand as the system calls "
        "it makes, in the same order with the same arguments and block sizes "
        "(the opens with their access, sharing and dispositions, the size, the "
        "reads and writes, the closes), with no stream, file layer or component "
        "between: what that copy would cost with nothing of ours in the way.",
        "- *CopyFileA*: the system's own copy, `CopyFileA(source, target, FALSE)`.",
        "- *`cp`*: the machine's native `cp`, timed from the shell around the "
        "command (its process start included, a few milliseconds).",
        "",
        "Each round runs the six kinds one after another, in the orders of a "
        "Williams design: over each cycle of six rounds each kind goes as often "
        "in each place of a round and right after each other kind as often. "
        "Before every copy the target is "
        "deleted and `sync` run. *Warm cache, new target*: the source was read "
        "once before the rounds and stays in the page cache. *Source not "
        "cached*: before each copy the source's pages are evicted from the page "
        "cache with `dd iflag=nocache count=0`, which touches no other file's "
        "pages; the cold rounds do not depend on whether the whole page cache "
        "can be dropped. *Warm cache, existing target*: as warm, but onto a "
        "target that exists already (64 KiB of other data), which the copy "
        "empties and replaces, as when the same file is installed twice. The "
        "first warm copy of each kind is compared with its source byte for byte.",
        "",
    ]
    out += table(["Page cache", ""], [
        ["The source resident before the warm rounds",
         mib(median(run.resident["warm"])) if run.resident.get("warm") else "?"],
        ["The source resident after eviction, before a cold copy (most of any)",
         kib(max(run.resident["cold"])) if run.resident.get("cold") else "?"],
        ["Dropping the whole page cache (`echo 3 > /proc/sys/vm/drop_caches`)", run.drop_caches],
    ])
    out += [
        "Throughput ratio = median(reference time) / median(subject time): higher "
        "is better for the subject, 1 is as fast as the reference. The processor "
        "time (user and system, from `/usr/bin/time`) is that of the whole "
        "copying process, Wine's start included for the five in-process kinds; "
        "unlike the elapsed time it does not grow while the process waits for a "
        "processor that other work holds.",
        "",
    ]
    for cache in caches:
        out += ["### %s" % CACHES[cache].capitalize(), ""]
        rows = []
        for means in MEANS:
            xs = run.copies.get((cache, means))
            if xs:
                cs = run.cpu.get((cache, means))
                rows.append([MEANS[means], spread(xs, sec), "%.0f MB/s" % (run.copy_bytes / median(xs) / 1e6),
                             spread(cs, seconds2) if cs else "–"])
        out += table(["", "Time", "Throughput", "Processor time of the process"], rows)
        rows = []
        for means in ("install", "execute", "copyfile"):
            t = copy_ratio(run, cache, means, TWINS[means]) if means in TWINS else None
            a = copy_ratio(run, cache, means, "copyfile")
            c = copy_ratio(run, cache, means, "cp")
            rows.append([MEANS[means], "%.3f" % t if t else "–",
                         "%.3f" % a if means != "copyfile" else "1", "%.3f" % c if c else "–"])
        out += table(["Throughput ratio", "Against its twin", "Against CopyFileA", "Against `cp`"],
                     rows)
        if cache == "replace":
            out += write_block_limit(run)
    out += write_loop(run)
    out += write_dd(run)
    out += write_syscalls(run)
    return out


def loop_samples(run):
    """The bare loops' times onto an existing target by block size, or None
    unless every block size was measured."""
    loop = {bs: run.copies.get(("replace", "loop%d" % bs)) for bs in BLOCK_SIZES}
    return loop if all(loop.values()) else None


def loop_throughput(loop, bs):
    """A loop's throughput against the loop of CopyFileA's block size."""
    return median(loop[65536]) / median(loop[bs])


def write_block_limit(run):
    """Onto an existing target, each copy against CopyFileA beside the same
    comparison for a bare loop of its block size: the limit that the block
    sizes set, which no code of ours can lift."""
    loop = loop_samples(run)
    if not loop:
        return []
    rows = []
    for means, bs in (("install", 61440), ("execute", 64000)):
        ratio = copy_ratio(run, "replace", means, "copyfile")
        if ratio is None:
            continue
        low, high = copy_interval(run, "replace", means, "copyfile")
        rows.append([MEANS[means], "%d bytes" % bs, "%.3f (%.3f – %.3f)" % (ratio, low, high),
                     "%.3f" % loop_throughput(loop, bs)])
    return ["Onto an existing target the copies are held to their twins, not to "
            "CopyFileA: CopyFileA moves 65536 bytes a call, and the copies must use "
            "their own block sizes, which cost time in a bare loop of reads and "
            "writes too, with nothing of ours in it (the next section has the loops):", ""] + table(
        ["Copy", "Its block size", "Throughput against CopyFileA (95 % interval)",
         "A bare loop of that block size against one of 65536 bytes"], rows)


def write_loop(run):
    loop = loop_samples(run)
    if not loop:
        return []
    rows = [["%d bytes" % bs, spread(loop[bs], sec), "%.3f" % loop_throughput(loop, bs)]
            for bs in BLOCK_SIZES]
    return ["### The block size alone, under Wine", "",
            "A loop of nothing but ReadFile and WriteFile in `qd_bench_copy` with "
            "each of the three block sizes, warm, onto an existing target, in the "
            "same rounds as the copies onto an existing target:", ""] + table(
        ["Block size", "Time", "Throughput against 65536 bytes"], rows)


def write_dd(run):
    if not run.dd:
        return []
    out = ["### The block size alone, without Wine", "",
           "The same copy by the machine's `dd` with each of the three block "
           "sizes (`dd bs=<size>`, interleaved, as many rounds as each row's n), "
           "warm and with the source evicted as for the cold copies: what the "
           "size of each read and write costs on this kernel and file system by "
           "itself.", ""]
    rows = []
    for state, label in (("warm", "cached"), ("cold", "not cached")):
        base = median([c for _, c in run.dd.get((state, 65536), [(0, 0)])])
        for bs in BLOCK_SIZES:
            xs = run.dd.get((state, bs))
            if xs:
                c = median([c for _, c in xs])
                rows.append([label, "%d bytes" % bs, spread([t for t, _ in xs], sec),
                             spread([c for _, c in xs], seconds2), "%.2f x" % (c / base if base else 0)])
    return out + table(["Source", "Block size", "Time", "Processor time",
                        "Processor time against 65536 bytes"], rows)


def block_size(calls):
    """The size of the most frequent repeated read of a copy, or None."""
    rw = [c for c in calls if c[0] in ("read", "pread64") and c[2] > 1]
    return max(rw, key=lambda c: c[2])[1] if rw else None


def write_syscalls(run):
    if not run.syscalls:
        return []
    out = ["### System calls per copy", "",
           "Each kind of copy run once more on a smaller file under `strace -f`; "
           "the calls that together moved at least a quarter of the file, by call "
           "and size, and how many more calls per byte that is than CopyFileA's "
           "(from the block sizes). The slowest `close` comes from one more copy "
           "of the whole file onto a new target, warm, with only `close` traced:", ""]
    reference = block_size(run.syscalls.get("copyfile", []))
    rows = []
    for means in MEANS:
        calls = sorted(run.syscalls.get(means, []), key=lambda c: (-c[2], c[0]))
        text = ", ".join("%d x `%s` of %d bytes" % (n, call, size) for call, size, n in calls
                         if n * size * 4 >= run.syscall_bytes)
        own = block_size(run.syscalls.get(means, []))
        more = "%+.1f %%" % (100.0 * (reference / own - 1)) if reference and own else "–"
        rows.append([MEANS[means], text or "–", more,
                     "%.1f ms" % (run.closes[means] * 1000) if means in run.closes else "–"])
    return out + table(["Copy", "Calls (%.0f MiB file)" % (run.syscall_bytes / MIB),
                        "Calls against CopyFileA",
                        "Slowest `close` (%.0f MiB file)" % (run.copy_bytes / MIB)], rows)


def write_memory(run):
    out = [
        "## Memory",
        "",
        "`qd_bench_launch memory` starts the program, waits for its window and for "
        "the process to be idle, lets it settle for 1.5 s, and reads "
        "`PROCESS_MEMORY_COUNTERS_EX` with `GetProcessMemoryInfo` from its own "
        "process. For the installer window it then clicks \"Install Mod\" "
        "(a posted `BM_CLICK`), answers the box with its OK button, waits for the "
        "installer window and reads again. Both windows are compared with the bare "
        "program's figures with its one window shown; the bare program and the "
        "program alternate.",
        "",
    ]
    any_field = any(m["private_field"] for readings in run.memory.values() for m in readings)
    out += [
        "*Private bytes* is `PrivateUsage`, which Windows documents as the same "
        "commit charge as `PagefileUsage`. %s*Working set* is `WorkingSetSize`; "
        "under Wine both come from the Linux figures of the process "
        "(`RssAnon` and `VmRSS`), which the run reads as well as a cross-check; "
        "`RssShmem` is the shared memory of the windows' drawing surfaces."
        % ("" if any_field else
           "The Wine of this run returned 0 for `PrivateUsage` of another process "
           "in every reading and filled `PagefileUsage`, so that figure is shown. "),
        "",
    ]
    rows = []
    for name, window, label in (("bare", "main", "its window"), ("program", "main", "main window"),
                                ("program", "installer", "installer window")):
        readings = run.memory.get((name, window))
        if not readings:
            continue
        rows.append([label, "bare program" if name == "bare" else "QuorlDezadur.exe",
                     spread([m["private"] for m in readings], mib), spread([m["ws"] for m in readings], mib),
                     mib(median([m["vmrss"] for m in readings])), mib(median([m["rssanon"] for m in readings])),
                     mib(median([m["shmem"] for m in readings]))])
    out += table(["Window shown", "Program", "Private bytes", "Working set", "Linux VmRSS",
                  "Linux RssAnon", "Linux RssShmem"], rows)
    out += ["Difference = %s; the target is at most %.0f MiB." % (_MEMORY_HOW, MEMORY_EXTRA_MAX / MIB), ""]
    p, b = run.smaps.get("program-main"), run.smaps.get("bare-main")
    if p and b:
        rows = []
        for m in set(p) | set(b):
            d = smaps_difference(run, m)
            if abs(d) >= 64:
                rows.append((d, m, b.get(m, (0, 0)), p.get(m, (0, 0))))
        rows.sort(reverse=True)
        out += ["Where the main window's working set differs from the bare program's, by "
                "mapping (the kernel's smaps figures of the first round, resident KiB, "
                "of which anonymous in brackets; differences of 64 KiB or more):", ""]
        out += table(["Mapping", "Bare program", "QuorlDezadur.exe", "Difference"],
                     [[m, "%d (%d)" % bv, "%d (%d)" % pv, "%+d" % d] for d, m, bv, pv in rows])
        out += ["The same figures for three kinds of memory, whatever their difference:", ""]
        kinds = (("Anonymous mappings (`[anonymous]`)", "[anonymous]"),
                 ("The C heap of Wine's Unix side (`[heap]`)", "[heap]"),
                 ("The program's image (`QuorlDezadur.exe`)", "QuorlDezadur.exe"))
        out += table(["Kind", "Bare program", "QuorlDezadur.exe", "Difference"],
                     [[label, mib(b.get(m, (0, 0))[0] * KIB), mib(p.get(m, (0, 0))[0] * KIB),
                       "%+.2f MiB" % (smaps_difference(run, m) * KIB / MIB)] for label, m in kinds])
    return out


def write_size(run):
    exe, pic = run.sizes.get("exe", 0), run.sizes.get("picture", 0)
    return ["## Size", ""] + table(["", "Bytes"], [
        ["QuorlDezadur.exe (release build, stripped)", "%d (%s, %s)" % (exe, kib(exe), mib(exe))],
        ["The picture it carries (the BUTTONBAR bitmap resource, as `SizeofResource` reads it from the .exe)",
         "%d (%s, %s)" % (pic, kib(pic), mib(pic))],
        ["assets/buttonbar.bmp (the same picture with its 14-byte file header)",
         "%d" % run.sizes.get("picture_file", 0)],
        ["The .exe beyond the picture", "%d (%s; target at most %.0f KiB)"
         % (exe - pic, kib(exe - pic), EXE_EXTRA_MAX / KIB)],
    ])


def write_limits(run):
    return ["## What limits each ratio", "",
            "Told in words, with no figure of the run, in "
            "[performance-notes.md](performance-notes.md); the figures it rests on "
            "are the tables above.", "", ""]


def write_samples(run):
    out = ["## Samples", "", "Every sample of the run, in the order taken.", ""]
    out.append("- Start-up, visible (ms), bare program: %s" % ", ".join("%.1f" % v for v in visible(run, "bare")))
    if run.startup.get("handmade"):
        out.append("- Start-up, visible (ms), hand-made windows: %s"
                   % ", ".join("%.1f" % v for v in visible(run, "handmade")))
    out.append("- Start-up, visible (ms), program: %s" % ", ".join("%.1f" % v for v in visible(run, "program")))
    for name, label in (("handmade", "hand-made windows"), ("program", "program")):
        if run.switch.get(name):
            out.append("- Switch to the installer window, visible (ms), %s: %s"
                       % (label, ", ".join("%.1f" % v for v in visible(run, name, "switch"))))
    for cache in caches_measured(run):
        loops = sorted((m for c, m in run.copies if c == cache and m.startswith("loop")),
                       key=lambda m: int(m[4:]))
        for means in list(MEANS) + loops:
            xs = run.copies.get((cache, means), [])
            label = MEANS.get(means) or "ReadFile/WriteFile loop, %s-byte blocks" % means[4:]
            out.append("- Copy, %s, %s (s): %s" % (CACHES[cache], label, ", ".join("%.3f" % x for x in xs)))
    for (name, window), readings in sorted(run.memory.items()):
        out.append("- Memory, %s, %s window (private / working set, MiB): %s" % (
            name, window, ", ".join("%.2f / %.2f" % (m["private"] / MIB, m["ws"] / MIB) for m in readings)))
    return out + [""]


def report(run):
    """The whole document, as text."""
    out = []
    for section in (write_header(run), write_machine(run), write_targets(run, evaluate(run)),
                 write_startup(run), write_switch(run), write_copies(run), write_memory(run), write_size(run),
                 write_limits(run), write_samples(run)):
        out += section
    return "\n".join(out)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__.split("\n\n")[1] + "\n")
        return 2
    sys.stdout.write(report(read_raw(argv[1])))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
