"""How the figures and tables of docs/performance.md are written."""

from raw import KIB, MIB
from stats import median


def ms(x):
    return "%.1f ms" % x


def sec(x):
    return "%.3f s" % x


def seconds2(x):
    return "%.2f s" % x


def mib(x):
    return "%.2f MiB" % (x / MIB)


def kib(x):
    return "%.1f KiB" % (x / KIB)


def spread(xs, fmt):
    return "%s (%s–%s, n=%d)" % (fmt(median(xs)), fmt(min(xs)), fmt(max(xs)), len(xs))


def table(header, rows):
    """A Markdown table of a header and rows, each a list of cells."""
    def line(cells):
        return "|%s|" % "|".join(" %s " % c if c != "" else " " for c in cells)
    out = [line(header), "|%s|" % "|".join("---" for _ in header)]
    return out + [line(row) for row in rows] + [""]
