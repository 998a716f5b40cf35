"""The targets of docs/performance.md: one row per measured quantity, with
its limit, its direction and how it is computed from a Run, and whether the
run meets it.
"""

from dataclasses import dataclass
from typing import Callable, Optional

from formats import kib, mib, ms, sec
from raw import KIB, MIB
from stats import copy_interval, copy_ratio, median, ratio_interval, round_pairs, visible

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

# The limits of the targets.
STARTUP_MAX = 1.10  # program / bare program, launch to window visible
STARTUP_HANDMADE_MAX = 1.02  # program / hand-made windows, launch to window visible
SWITCH_MAX = 1.05  # program / hand-made windows, OK pressed to installer window visible
INSTALL_MIN = 0.95  # Install copy throughput / CopyFileA, onto a new target
EXECUTE_MIN = 0.90  # Execute throughput / CopyFileA, onto a new target
TWIN_MIN = 0.98  # each copy's throughput / its hand-written twin's, in every cache state
MEMORY_EXTRA_MAX = 5 * MIB  # over the bare program, each figure, each window
EXE_EXTRA_MAX = 600 * KIB  # .exe over the picture it carries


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


def memory_median(run, name, window, key):
    readings = run.memory.get((name, window))
    return median([m[key] for m in readings]) if readings else None


def _visible_ratio(reference, table="startup"):
    def compute(run):
        p, b = visible(run, "program", table), visible(run, reference, table)
        if not p or not b:
            return None
        return (median(p), median(b), median(p) / median(b),
                ratio_interval(round_pairs(run, "program", reference, table)))
    return compute


_startup = _visible_ratio("bare")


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


STARTUP_HOW = "median(program) / median(bare program)"
HANDMADE_HOW = "median(program) / median(hand-made windows)"
_COPY_HOW = "median(CopyFileA time) / median(%s time)"
_TWIN_HOW = "median(twin's time) / median(%s time)"
MEMORY_HOW = "median(program) − median(bare program)"


def _copy_target(subject, cache, limit):
    return Target("%s, %s, throughput against CopyFileA" % (MEANS[subject], CACHES[cache]),
                  _COPY_HOW % MEANS[subject], "at least", limit, _copy(cache, subject),
                  sec, "%.3f", "%.2f")


def _twin_target(subject, cache):
    return Target("%s, %s, throughput against its hand-written twin" % (MEANS[subject], CACHES[cache]),
                  _TWIN_HOW % MEANS[subject], "at least", TWIN_MIN, _copy(cache, subject, TWINS[subject]),
                  sec, "%.3f", "%.2f", reference_note=" (twin)")


def _memory_target(label, key, window):
    return Target("Memory, %s, %s window shown" % (label, window), MEMORY_HOW, "at most",
                  MEMORY_EXTRA_MAX, _memory("main" if window == "main" else "installer", key),
                  mib, "%+.2f MiB", "+%.2f MiB", MIB, " (bare program)")


TARGETS = [
    Target("Start-up, launch to main window visible", STARTUP_HOW, "at most", STARTUP_MAX,
           _startup, ms, "%.2f x", "%.2f x"),
    Target("Start-up, launch to main window visible, against the same windows made by hand",
           HANDMADE_HOW, "at most", STARTUP_HANDMADE_MAX, _visible_ratio("handmade"), ms,
           "%.2f x", "%.2f x", reference_note=" (hand-made windows)"),
    Target("Switch to the installer window, OK pressed to installer window visible",
           HANDMADE_HOW, "at most", SWITCH_MAX, _visible_ratio("handmade", "switch"), ms,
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


def evaluate(run):
    """The targets that the run measured, each with its figures."""
    results = []
    for t in TARGETS:
        got = t.compute(run)
        if got is not None:
            results.append(Result(t, *got))
    return results
