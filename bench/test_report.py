"""Tests of report.py and of the modules it is made of (raw.py, stats.py,
targets.py and the writers' own). Run from bench/: python3 -m unittest

testdata/raw.txt is the raw file of the run behind docs/performance.md when
the reasons moved to docs/performance-notes.md, as run.sh kept it but for
records that change no line of the report: the installer window's smaps,
the mappings that differ too little to be shown (but for three) and the
system calls too few to be shown (but for two of each copy);
testdata/report-before-split.md is what report.py wrote from it before they
moved. testdata/raw-latest.txt is the raw file of the run behind the
committed docs/performance.md, which run.sh writes beside the document.
"""

import os
import re
import unittest

import raw
import report
import stats
import targets

HERE = os.path.dirname(os.path.abspath(__file__))
RAW = os.path.join(HERE, "testdata", "raw.txt")
BEFORE = os.path.join(HERE, "testdata", "report-before-split.md")
RAW_LATEST = os.path.join(HERE, "testdata", "raw-latest.txt")
DOCUMENT = os.path.join(HERE, "..", "docs", "performance.md")
NOTES = os.path.join(HERE, "..", "docs", "performance-notes.md")

NUMBER = re.compile(r"\d+(?:\.\d+)?")


def numbers(text):
    return set(NUMBER.findall(text))


def table_rows(text):
    return [line for line in text.splitlines() if line.startswith("|")]


class ParseRecords(unittest.TestCase):
    # One line of each kind of record that run.sh writes, and what it becomes.
    CASES = [
        ("machine wine wine-8.0 (Debian 8.0~repack-4)", "machine", {"wine": "wine-8.0 (Debian 8.0~repack-4)"}),
        ("size exe 2797568", "sizes", {"exe": 2797568}),
        ("startup bare 3 762.576 886.919", "startup", {"bare": [(3, 762.576, 886.919)]}),
        ("startup handmade 4 700.5 810.25", "startup", {"handmade": [(4, 700.5, 810.25)]}),
        ("switch program 2 230.5 310.125", "switch", {"program": [(2, 230.5, 310.125)]}),
        ("smaps bare-main [shared memory] 1284 0", "smaps", {"bare-main": {"[shared memory]": (1284, 0)}}),
        ("copy replace loop61440 2 2.633", "copies", {("replace", "loop61440"): [2.633]}),
        ("cpu cold install 4 1.25", "cpu", {("cold", "install"): [1.25]}),
        ("close copyfile 0.380831", "closes", {"copyfile": 0.380831}),
        ("dd cold 61440 7 1.570 0.59", "dd", {("cold", 61440): [(1.57, 0.59)]}),
        ("resident cold execute 3 4096", "resident", {"cold": [4096]}),
        ("syscall cp copy_file_range 16777216 1", "syscalls", {"cp": [("copy_file_range", 16777216, 1)]}),
        ("server program display_checks 95", "server", {"program": {"display_checks": 95}}),
        ("drop_caches refused", "drop_caches", "refused"),
        ("copy_bytes 1073741824", "copy_bytes", 1073741824),
        ("syscall_bytes 16777216", "syscall_bytes", 16777216),
        ("elapsed 1344", "elapsed", 1344),
    ]

    def test_each_kind(self):
        for line, attr, expected in self.CASES:
            with self.subTest(line=line):
                self.assertEqual(getattr(raw.parse_raw([line]), attr), expected)

    def test_every_kind_has_a_case(self):
        self.assertEqual({line.split()[0] for line, _, _ in self.CASES} | {"memory"}, set(raw.RECORDS))

    MEMORY = [
        # Wine 8 leaves PrivateUsage 0: PagefileUsage stands for it.
        ("memory program main 1 0 21483520 4132864 20980 4036 15660 1284",
         {"private": 4132864, "private_field": 0, "ws": 21483520, "vmrss": 20980 * 1024,
          "rssanon": 4036 * 1024, "shmem": 1284 * 1024}),
        # PrivateUsage filled: it is taken, not PagefileUsage.
        ("memory bare main 2 4000000 20000000 4132864 20000 4000 15000 1000",
         {"private": 4000000, "private_field": 4000000, "ws": 20000000, "vmrss": 20000 * 1024,
          "rssanon": 4000 * 1024, "shmem": 1000 * 1024}),
        # No Linux figures (the process was gone before /proc was read).
        ("memory bare main 3 0 20000000 4132864",
         {"private": 4132864, "private_field": 0, "ws": 20000000, "vmrss": 0, "rssanon": 0, "shmem": 0}),
    ]

    def test_memory_readings(self):
        for line, expected in self.MEMORY:
            with self.subTest(line=line):
                f = line.split()
                self.assertEqual(raw.parse_raw([line]).memory, {(f[1], f[2]): [expected]})

    def test_samples_keep_their_order(self):
        run = raw.parse_raw(["copy warm cp 1 3.0", "", "copy warm cp 2 1.0", "copy warm cp 3 2.0"])
        self.assertEqual(run.copies[("warm", "cp")], [3.0, 1.0, 2.0])

    BAD = [
        ("bogus 1 2", "line 2: unknown record 'bogus'"),
        ("startup bare 3 762.5", "line 2: startup record with 4 fields, needs 5"),
        ("switch handmade 1 200.0", "line 2: switch record with 4 fields, needs 5"),
        ("switch program one 200.0 250.0", "line 2: invalid literal"),
        ("size exe big", "line 2: invalid literal"),
        ("dd warm 64k 1 0.5 0.4", "line 2: invalid literal"),
    ]

    def test_bad_records_name_their_line(self):
        for line, message in self.BAD:
            with self.subTest(line=line):
                with self.assertRaises(ValueError) as caught:
                    raw.parse_raw(["size exe 1", line])
                self.assertIn(message, str(caught.exception))

    def test_the_kept_run(self):
        run = raw.read_raw(RAW)
        self.assertEqual((len(run.startup["bare"]), len(run.startup["program"])), (51, 51))
        self.assertEqual(len(run.copies[("cold", "execute")]), 11)
        self.assertEqual(len(run.memory[("program", "installer")]), 7)
        self.assertEqual(run.copy_bytes, 1024 * raw.MIB)
        self.assertEqual(run.elapsed, 1347)


def hand_made_run():
    return raw.parse_raw([
        "startup bare 1 100 150", "startup program 1 120 160",
        "startup bare 2 200 250", "startup program 2 210 260",
        "startup bare 3 300 350", "startup program 3 330 390",
        "copy warm copyfile 1 2.0", "copy warm install 1 1.0", "copy warm execute 1 4.0",
        "memory bare main 1 0 10485760 1048576",
        "memory program main 1 0 20971520 2097152",
        "size exe 1000000", "size picture 300000",
    ])


def run_with_references():
    """Start-ups of all three programs, and switches of two, in three rounds."""
    return raw.parse_raw([
        "startup bare 1 100 150", "startup handmade 1 110 160", "startup program 1 120 170",
        "startup bare 2 200 250", "startup handmade 2 205 255", "startup program 2 210 260",
        "startup bare 3 300 350", "startup handmade 3 320 370", "startup program 3 330 390",
        "switch handmade 1 100 130", "switch program 1 150 180",
        "switch handmade 2 120 150", "switch program 2 170 200",
        "switch handmade 3 140 170", "switch program 3 160 190",
    ])


class Targets(unittest.TestCase):
    def result(self, results, measure):
        return next(r for r in results if r.target.measure == measure)

    def assert_results(self, results, cases):
        """Each case: measure, subject, reference, figure, verdict."""
        for measure, subject, reference, figure, shown in cases:
            with self.subTest(measure=measure):
                r = self.result(results, measure)
                self.assertAlmostEqual(r.subject, subject)
                self.assertAlmostEqual(r.reference, reference)
                self.assertAlmostEqual(r.figure, figure)
                self.assertEqual(r.verdict, shown)
                self.assertEqual(r.met, shown == "met")

    def test_figures(self):
        results = targets.evaluate(hand_made_run())
        cases = [
            # measure, subject, reference, figure, verdict. The start-up's
            # rounds give 1.2, 1.05 and 1.1: drawn again, the ratio of
            # medians runs from 1.05 to 1.2, across the limit of 1.10. The
            # copies have one round each: their interval is the figure.
            ("Start-up, launch to main window visible", 210, 200, 1.05, "not shown"),
            ("Install copy, warm cache, new target, throughput against CopyFileA", 1.0, 2.0, 2.0, "met"),
            ("`TcopyFile::Execute`, warm cache, new target, throughput against CopyFileA", 4.0, 2.0, 0.5,
             "missed"),
            ("Memory, private bytes, main window shown", 2097152, 1048576, 1048576, "met"),
            ("Memory, working set, main window shown", 20971520, 10485760, 10485760, "missed"),
            ("Size of the .exe against the picture it carries", 1000000, 300000, 700000, "missed"),
        ]
        self.assert_results(results, cases)

    def test_figures_against_the_hand_made_windows(self):
        results = targets.evaluate(run_with_references())
        cases = [
            # measure, subject, reference, figure, verdict: three rounds each.
            # The start-up's interval straddles its limit of 1.10; against
            # the hand-made windows the rounds give 1.09, 1.02 and 1.03, and
            # the switch's 1.5, 1.42 and 1.14, all above their limits (1.02
            # and 1.05).
            ("Start-up, launch to main window visible", 210, 200, 1.05, "not shown"),
            ("Start-up, launch to main window visible, against the same windows made by hand",
             210, 205, 210 / 205, "missed"),
            ("Switch to the installer window, OK pressed to installer window visible",
             160, 120, 160 / 120, "missed"),
        ]
        self.assertEqual([r.target.measure for r in results], [c[0] for c in cases])
        self.assert_results(results, cases)

    def test_limits_against_the_hand_made_windows(self):
        # The same figures, just inside and just outside each limit.
        cases = [("Start-up, launch to main window visible, against the same windows made by hand",
                  "startup", 1.02), ("Switch to the installer window, OK pressed to installer window "
                                     "visible", "switch", 1.05)]
        for measure, kind, limit in cases:
            for ratio, met in ((limit - 0.001, True), (limit + 0.001, False)):
                with self.subTest(measure=measure, ratio=ratio):
                    run = raw.parse_raw(["%s handmade 1 1000 1100" % kind,
                                         "%s program 1 %.3f 1200" % (kind, 1000 * ratio)])
                    self.assertEqual(self.result(targets.evaluate(run), measure).met, met)

    def test_what_was_not_measured_has_no_row(self):
        measures = {r.target.measure for r in targets.evaluate(hand_made_run())}
        self.assertEqual(len(measures), 6)
        self.assertFalse(any("source not cached" in m or "installer window" in m for m in measures))

    def test_the_interval_decides(self):
        # (direction, interval, verdict) against a limit of 1.0: wholly inside
        # by a hair, wholly outside by a hair, and across it.
        cases = [("at most", (0.90, 0.999), "met"), ("at most", (1.001, 1.10), "missed"),
                 ("at most", (0.95, 1.05), "not shown"), ("at most", (0.90, 1.0), "met"),
                 ("at least", (1.001, 1.10), "met"), ("at least", (0.90, 0.999), "missed"),
                 ("at least", (0.95, 1.05), "not shown"), ("at least", (1.0, 1.10), "met")]
        for direction, interval, shown in cases:
            with self.subTest(direction=direction, interval=interval):
                t = targets.Target("m", "h", direction, 1.0, None, str, "%s", "%s")
                figure = sum(interval) / 2
                self.assertEqual(t.shown(figure, interval), shown)
                self.assertEqual(targets.Result(t, 1, 1, figure, interval).met, shown == "met")

    def test_intervals_from_the_rounds(self):
        # Rounds that all give one ratio: the interval is that ratio.
        self.assertEqual(stats.ratio_interval([(110, 100), (220, 200), (330, 300)]),
                         (1.1, 1.1))
        # Rounds of 1.0, 1.5 and 2.0: the interval lies within them, holds
        # the ratio of medians (1.5), and is the same for the same rounds.
        pairs = [(100, 100), (150, 100), (200, 100)]
        low, high = stats.ratio_interval(pairs)
        self.assertTrue(1.0 <= low < 1.5 < high <= 2.0, (low, high))
        self.assertEqual(stats.ratio_interval(pairs), (low, high))
        self.assertIsNone(stats.ratio_interval([]))
        # A start-up's pairs are the rounds both programs ran in.
        run = raw.parse_raw(["startup bare 1 100 150", "startup program 1 120 160",
                                "startup program 2 130 170", "startup bare 3 90 140",
                                "startup program 3 99 150"])
        self.assertEqual(stats.round_pairs(run, "program", "bare"), [(120, 100), (99, 90)])

    def test_direction_at_the_limit(self):
        cases = [("at most", 1.0, 0.99, True), ("at most", 1.0, 1.0, True), ("at most", 1.0, 1.01, False),
                 ("at least", 1.0, 0.99, False), ("at least", 1.0, 1.0, True), ("at least", 1.0, 1.01, True)]
        for direction, limit, figure, met in cases:
            with self.subTest(direction=direction, figure=figure):
                t = targets.Target("m", "h", direction, limit, None, str, "%s", "%s")
                self.assertEqual(t.met(figure), met)

    def test_one_row_per_measure(self):
        measures = [t.measure for t in targets.TARGETS]
        self.assertEqual(len(measures), len(set(measures)))
        self.assertTrue(all(t.direction in ("at most", "at least") and t.how for t in targets.TARGETS))

    def test_targets_table_of_the_kept_run(self):
        text = report.report(raw.read_raw(RAW))
        rows = table_rows(text)
        missed = [row.split(" | ")[0][2:] for row in rows if row.endswith("| **missed** |")]
        self.assertEqual(missed, [])
        # Below or above their limits, but with intervals across them. Onto
        # an existing target the copies have no target against CopyFileA.
        not_shown = [row.split(" | ")[0][2:] for row in rows if row.endswith("| not shown |")]
        self.assertEqual(not_shown, [
            "Start-up, launch to main window visible",
            "Install copy, source not cached, new target, throughput against CopyFileA",
            "`TcopyFile::Execute`, source not cached, new target, throughput against CopyFileA"])
        self.assertFalse(any("existing target, throughput against CopyFileA" in r for r in rows))

    def test_each_copy_against_its_twin(self):
        # Three rounds of each copy and its twin in every cache state, the
        # twin's times fixed and the copy's scaled round by round: wholly at
        # or above the limit of 0.98, wholly below it, and across it.
        cases = [("warm", "install", (1.0, 1.0, 1.0), "met"),
                 ("cold", "execute", (1.03, 1.05, 1.04), "missed"),
                 ("replace", "install", (0.97, 1.03, 1.01), "not shown")]
        lines = []
        for cache, means, scales, _ in cases:
            for r, scale in enumerate(scales, 1):
                lines += ["copy %s %s %d %.3f" % (cache, targets.TWINS[means], r, 2.0 + r),
                          "copy %s %s %d %.3f" % (cache, means, r, (2.0 + r) * scale)]
        results = targets.evaluate(raw.parse_raw(lines))
        self.assertEqual(len(results), 3)
        for (cache, means, scales, shown), r in zip(cases, results):
            with self.subTest(cache=cache, means=means):
                self.assertEqual(r.target.measure, "%s, %s, throughput against its hand-written twin"
                                 % (targets.MEANS[means], targets.CACHES[cache]))
                self.assertAlmostEqual(r.figure, 4.0 / (4.0 * scales[1]))
                self.assertEqual(r.verdict, shown)


# The value fields of each kind of record, which a perturbed run changes.
VALUES = {"startup": [3, 4], "switch": [3, 4], "memory": [4, 5, 6, 7, 8, 9, 10], "copy": [4], "cpu": [4], "dd": [4, 5],
          "close": [2], "resident": [4], "server": [3], "elapsed": [1], "smaps": [-2, -1], "size": [2]}


def perturbed(lines, factor):
    """The same run with every measured value scaled (zeros kept)."""
    out = []
    for line in lines:
        f = line.split()
        for i in VALUES.get(f[0] if f else "", []):
            if -len(f) <= i < len(f) and f[i] not in ("0", "0.0"):
                x = float(f[i]) * factor
                f[i] = ("%.6f" % x) if "." in f[i] else str(int(x) + 1)
        out.append(" ".join(f))
    if not any(l.startswith("machine date") for l in out):
        return out
    return [("machine date 2030-01-01" if l.startswith("machine date") else l) for l in out]


class Document(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(RAW, encoding="utf-8") as f:
            cls.lines = f.read().splitlines()
        cls.text = report.report(raw.parse_raw(cls.lines))

    def test_every_figure_of_the_report_before_is_kept(self):
        # In the generated document, or, for the few facts that do not change
        # from run to run (a window's size), in the kept notes.
        with open(BEFORE, encoding="utf-8") as f:
            before = f.read()
        with open(NOTES, encoding="utf-8") as f:
            notes = f.read()
        self.assertEqual(sorted(numbers(before) - numbers(self.text) - numbers(notes), key=float), [])
        self.assertEqual(sorted(numbers(before) - numbers(self.text), key=float), ["689", "703"])

    # Figures that stood in sentences before, and the table row that now holds
    # each: the row's first cell, and a later cell.
    MOVED = [
        ("Date of the run", "2026-12-16"),
        ("Length of the run", "22.4 minutes"),
        ("Median of the per-round ratios (minimum–maximum)", "1.10 x (0.36–2.85)"),
        ("All", "+226"),
        ("Windows created (`create_window`)", "+4"),
        ("Requests of the display-settings checks", "+120"),
        ("Window property reads", "+19"),
        ("The source resident before the warm rounds", "1024.00 MiB"),
        ("The source resident after eviction, before a cold copy (most of any)", "0.0 KiB"),
        ("Dropping the whole page cache (`echo 3 > /proc/sys/vm/drop_caches`)", "allowed"),
        ("61440 bytes", "0.808"),
        ("64000 bytes", "0.871"),
        ("Install copy", "+6.7 %"),
        ("`TcopyFile::Execute`", "+2.4 %"),
        ("CopyFileA", "380.8 ms"),
        ("Anonymous mappings (`[anonymous]`)", "+0.04 MiB"),
        ("The C heap of Wine's Unix side (`[heap]`)", "+0.01 MiB"),
        ("The program's image (`QuorlDezadur.exe`)", "+0.71 MiB"),
        ("The picture it carries (the BUTTONBAR bitmap resource, as `SizeofResource` reads it from the .exe)",
         "2.25 MiB"),
    ]

    def test_figures_of_sentences_are_table_rows(self):
        rows = table_rows(self.text)
        for label, figure in self.MOVED:
            with self.subTest(label=label):
                self.assertTrue(any(r.startswith("| %s |" % label) and figure in r for r in rows),
                                "no row %r holding %r" % (label, figure))

    def prose(self, text):
        return [l for l in text.splitlines()
                if not l.startswith("|") and not l.startswith(("- Start-up, ", "- Switch to ", "- Copy, ", "- Memory, "))]

    def test_prose_does_not_change_with_the_figures(self):
        other = report.report(raw.parse_raw(perturbed(self.lines, 1.37)))
        self.assertNotEqual(table_rows(other), table_rows(self.text))  # the perturbation changed figures
        self.assertEqual(self.prose(other), self.prose(self.text))

    def test_links_the_kept_notes(self):
        self.assertIn("[performance-notes.md](performance-notes.md)", self.text)
        self.assertTrue(os.path.exists(NOTES))

    def test_notes_name_no_figure_of_the_run(self):
        with open(NOTES, encoding="utf-8") as f:
            notes = f.read()
        # Decimal figures and the counts of the tables; block sizes and the
        # window's size are the program's own and may be named.
        measured = {n for row in table_rows(self.text) for n in NUMBER.findall(row)
                    if "." in n or int(n) > 10} - {"61440", "64000", "65536", "64"}
        self.assertEqual(sorted(measured & numbers(notes)), [])

    def test_sections_in_order(self):
        headings = [l for l in self.text.splitlines() if l.startswith("## ")]
        self.assertEqual(headings, ["## Machine", "## Targets", "## Start-up", "## Copies of a 1024 MiB file",
                                    "## Memory", "## Size", "## What limits each ratio", "## Samples"])


def with_references(lines):
    """The kept run as if it had measured the second reference and the
    switch: a hand-made start-up a tenth faster than each bare one of its
    round, switches in three rounds, and the hand-made program's requests."""
    out = list(lines)
    for line in lines:
        f = line.split()
        if f[:2] == ["startup", "bare"]:
            out.append("startup handmade %s %.3f %.3f" % (f[2], float(f[3]) * 0.9, float(f[4]) * 0.9))
        if f[:2] == ["server", "bare"]:
            out.append("server handmade %s %d" % (f[2], int(f[3]) + 50))
            out.append("server switch-handmade %s %d" % (f[2], int(f[3]) // 4))
            out.append("server switch-program %s %d" % (f[2], int(f[3]) // 4 + 7))
    for r, (h, p) in enumerate(((180.5, 240.25), (190.0, 230.75), (175.25, 260.5))):
        out += ["switch handmade %d %.3f %.3f" % (r, h, h + 20), "switch program %d %.3f %.3f" % (r, p, p + 30)]
    return out


class DocumentWithReferences(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(RAW, encoding="utf-8") as f:
            cls.lines = with_references(f.read().splitlines())
        cls.text = report.report(raw.parse_raw(cls.lines))

    def section(self, heading):
        return self.text.split("\n## %s\n" % heading)[1].split("\n## ")[0]

    def row(self, label, heading="Start-up"):
        rows = [r for r in table_rows(self.section(heading)) if r.startswith("| %s |" % label)]
        self.assertEqual(len(rows), 1, label)
        return [c.strip() for c in rows[0].strip("|").split("|")]

    def test_sections_in_order(self):
        headings = [l for l in self.text.splitlines() if l.startswith("## ")]
        self.assertEqual(headings[2:5], ["## Start-up", "## Switch to the installer window",
                                         "## Copies of a 1024 MiB file"])

    def test_startup_rows_against_both_references(self):
        run = raw.parse_raw(self.lines)
        program, handmade = stats.visible(run, "program"), stats.visible(run, "handmade")
        self.assertEqual(self.row("Ratio of medians")[1], "1.02 x")  # as in the kept run
        self.assertEqual(self.row("Ratio of medians, against the hand-made windows")[1],
                         "%.2f x" % (stats.median(program) / stats.median(handmade)))
        self.assertTrue(self.row("Hand-made windows")[1].endswith("n=51)"))
        self.assertEqual(self.row("Median of the per-round ratios (minimum–maximum)")[1], "1.10 x (0.36–2.85)")
        # Each program start over the hand-made start of its round, a tenth
        # shorter than the bare one: the bare ratios over 0.9.
        self.assertEqual(self.row("Median of the per-round ratios against the hand-made windows "
                                  "(minimum–maximum)")[1], "1.22 x (0.40–3.17)")

    def test_requests_against_both_references(self):
        self.assertEqual(self.row("All"), ["All", "1779", "1829", "2005", "+226", "+176"])

    def test_switch_requests(self):
        switch = "Switch to the installer window"
        self.assertEqual(self.row("All", switch), ["All", "444", "451", "+7"])
        self.assertEqual(self.row("Requests of the display-settings checks", switch),
                         ["Requests of the display-settings checks", "39", "60", "+21"])

    def test_switch_rows(self):
        target = self.row("Switch to the installer window, OK pressed to installer window visible", "Targets")
        # Round by round 1.33, 1.21 and 1.49: drawn again, all above 1.05.
        self.assertEqual(target[1:5] + target[6:], ["240.2 ms", "180.5 ms (hand-made windows)", "1.33 x",
                                                    "1.21 x – 1.49 x", "at most 1.05 x", "**missed**"])
        switch = "Switch to the installer window"
        self.assertEqual(self.row("QuorlDezadur.exe", switch),
                         ["QuorlDezadur.exe", "240.2 ms (230.8 ms–260.5 ms, n=3)", "270.2 ms (260.8 ms–290.5 ms, n=3)"])
        self.assertEqual(self.row("Ratio of medians", switch), ["Ratio of medians", "1.33 x", "1.35 x"])
        # Round by round: 240.25 / 180.5, 230.75 / 190, 260.5 / 175.25.
        self.assertEqual(self.row("Median of the per-round ratios (minimum–maximum)", switch)[1],
                         "1.33 x (1.21–1.49)")

    def test_prose_does_not_change_with_the_figures(self):
        other = report.report(raw.parse_raw(perturbed(self.lines, 1.37)))
        self.assertNotEqual(table_rows(other), table_rows(self.text))
        self.assertEqual(Document.prose(None, other), Document.prose(None, self.text))


class LatestRun(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.latest = raw.read_raw(RAW_LATEST)

    def test_every_sample_was_read(self):
        # run.sh's default rounds: 306 start-ups of each, 42 switches of
        # each, 24 copies of each kind in each cache state.
        counts = {(kind, name): len(getattr(self.latest, kind).get(name, []))
                  for kind, names in (("startup", ("bare", "handmade", "program")),
                                      ("switch", ("handmade", "program"))) for name in names}
        self.assertEqual(set(counts.values()), {306, 42}, counts)
        self.assertEqual({k: v for k, v in counts.items() if v == 42},
                         {("switch", "handmade"): 42, ("switch", "program"): 42})
        copies = {len(xs) for (cache, means), xs in self.latest.copies.items()
                  if not means.startswith("loop")}
        self.assertEqual(copies, {24})
        self.assertEqual(set(self.latest.server), {"bare", "handmade", "program", "switch-handmade",
                                                   "switch-program"})

    def test_the_committed_document_is_written_from_it(self):
        with open(DOCUMENT, encoding="utf-8") as f:
            self.assertEqual(f.read(), report.report(self.latest))


if __name__ == "__main__":
    unittest.main()
