"""Writes docs/performance.md from the raw figures that bench/run.sh measured.

Usage: python3 report.py <raw figures>   (the document goes to standard output)

raw.py reads the file into a Run, stats.py derives the figures (medians, the
rounds in pairs, the bootstrap intervals), targets.py holds the targets and
their verdicts. Here, and for the copies in copies_section.py, is one function
per section of the document, each turning the Run into Markdown tables
(formats.py writes the figures and the tables).

Nothing here is a measurement of its own: every number in the document comes
from the raw file of the run. The reasons behind the figures are kept by hand
in docs/performance-notes.md, which the document links to; the document itself
holds the figures, in tables.
"""

import sys

from copies_section import write_copies
from formats import kib, mib, ms, spread, table
from raw import KIB, MIB, read_raw
from stats import median, paired_ratios, ready, visible
from targets import (CACHES, EXE_EXTRA_MAX, HANDMADE_HOW, MEANS, MEMORY_EXTRA_MAX, MEMORY_HOW,
                     STARTUP_HOW, evaluate)


def verdict(shown):
    return {"met": "met", "missed": "**missed**"}.get(shown, shown)


def interval_text(r):
    if r.interval is None:
        return "—"
    fmt, unit = r.target.figure_format, r.target.unit
    return "%s – %s" % (fmt % (r.interval[0] / unit), fmt % (r.interval[1] / unit))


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
    rows = [["Date of the run", m["date"]],
            ["Length of the run", "%.1f minutes" % (run.elapsed / 60)],
            ["CPUs (`nproc`)", m["cpus"]],
            ["Memory", "%.1f GiB" % (int(m["memory"]) / (1024 * MIB))],
            ["CPU model", m["cpu"]],
            ["Kernel", m["kernel"]],
            ["System", m["os"]],
            ["Wine", m["wine"]],
            ["Cross compiler", "mingw-w64 GCC %s" % m["compiler"]],
            ["File system of the copies", m["filesystem"]],
            ["Load average at the start (1, 5, 15 min)", m["load"]]]
    return ["## Machine", ""] + table(["", ""], rows)


def write_targets(run):
    rows = []
    for r in evaluate(run):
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
        "round by round." % (STARTUP_HOW, ", and against the second reference " + HANDMADE_HOW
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
    b, h, p = run.server["bare"], run.server.get("handmade", {}), run.server["program"]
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
        "Switch ratio = %s; lower is better." % HANDMADE_HOW,
        "",
    ]
    rows = [["Hand-made windows", spread(visible(run, "handmade", "switch"), ms),
             spread(ready(run, "handmade", "switch"), ms)],
            ["QuorlDezadur.exe", spread(visible(run, "program", "switch"), ms),
             spread(ready(run, "program", "switch"), ms)]]
    rows += ratio_rows(run, (("handmade", ""),), "switch")
    out += table(["", "Visible", "Ready"], rows)
    h, p = run.server["switch-handmade"], run.server["switch-program"]
    out += ["What each asks of the wineserver from the press of OK until the installer "
            "window shows (one more switch of each under a wineserver that logs every "
            "request; bench/requests.py counts the requests of the window's thread):", ""]

    def row(label, key, times=1):
        return [label, times * h[key], times * p[key], "%+d" % (times * (p[key] - h[key]))]
    return out + table(["Requests", "Hand-made windows", "QuorlDezadur.exe", "Difference"],
                       request_rows(row))


def smaps_difference(run, mapping):
    """Resident KiB of one mapping, program's main window over bare program."""
    p, b = run.smaps["program-main"], run.smaps["bare-main"]
    return p.get(mapping, (0, 0))[0] - b.get(mapping, (0, 0))[0]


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
        readings = run.memory[(name, window)]
        rows.append([label, "bare program" if name == "bare" else "QuorlDezadur.exe",
                     spread([m["private"] for m in readings], mib), spread([m["ws"] for m in readings], mib),
                     mib(median([m["vmrss"] for m in readings])), mib(median([m["rssanon"] for m in readings])),
                     mib(median([m["shmem"] for m in readings]))])
    out += table(["Window shown", "Program", "Private bytes", "Working set", "Linux VmRSS",
                  "Linux RssAnon", "Linux RssShmem"], rows)
    out += ["Difference = %s; the target is at most %.0f MiB." % (MEMORY_HOW, MEMORY_EXTRA_MAX / MIB), ""]
    p, b = run.smaps["program-main"], run.smaps["bare-main"]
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
    return out + table(["Kind", "Bare program", "QuorlDezadur.exe", "Difference"],
                       [[label, mib(b.get(m, (0, 0))[0] * KIB), mib(p.get(m, (0, 0))[0] * KIB),
                         "%+.2f MiB" % (smaps_difference(run, m) * KIB / MIB)] for label, m in kinds])


def write_size(run):
    exe, pic = run.sizes["exe"], run.sizes["picture"]
    return ["## Size", ""] + table(["", "Bytes"], [
        ["QuorlDezadur.exe (release build, stripped)", "%d (%s, %s)" % (exe, kib(exe), mib(exe))],
        ["The picture it carries (the BUTTONBAR bitmap resource, as `SizeofResource` reads it from the .exe)",
         "%d (%s, %s)" % (pic, kib(pic), mib(pic))],
        ["assets/buttonbar.bmp (the same picture with its 14-byte file header)",
         "%d" % run.sizes["picture_file"]],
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
    for cache in CACHES:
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


SECTIONS = (write_header, write_machine, write_targets, write_startup, write_switch, write_copies,
            write_memory, write_size, write_limits, write_samples)


def report(run):
    """The whole document, as text."""
    return "\n".join(line for section in SECTIONS for line in section(run))


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__.split("\n\n")[1] + "\n")
        return 2
    sys.stdout.write(report(read_raw(argv[1])))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
