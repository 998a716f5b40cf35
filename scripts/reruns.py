"""Which failed tests of a ctest run run once more, and the run's verdict
after that; used by scripts/test.sh.

A failed test runs again only when its output in ctest's log shows a cause
named below, one that lies outside the test program (CAUSES). Any other
failure fails the run, and so does a test that fails on its second run too.

  reruns.py pick --log LOG
      one line per test to run again: its number, a tab, and what its first
      run gave and why it runs again; nothing when the run's failures (if
      any) are all of other kinds
  reruns.py settle --log LOG --again RERUN_LOG
      one line per test that ran again, with its first and its second
      result; exits with 0 when every failure of the first run had a cause
      of CAUSES and passed the second time, and 1 otherwise
"""

import argparse
import re
import sys

RESULT_LINE = re.compile(r"^\s*\d+/\d+ Test\s+#(\d+): (.*?) \.*\s*"
                         r"(Passed|\*\*\*[A-Za-z][A-Za-z ():]*?|Not Run[A-Za-z ()]*?)"
                         r"\s+([0-9.]+) sec\s*$")
# The lines that end a test's output in the log (with --output-on-failure
# the output follows its result line).
OUTPUT_ENDS = re.compile(r"^\s+Start\s+\d+: |^\d+% tests passed|^\s*\d+/\d+ Test\s+#")

# The causes a rerun is for, each named and known by a line of its own in the
# test's output (a pattern).
CAUSES = [
    # The host's dynamic loader, as a Wine process that has passed its tests
    # ends (glibc's dl-fini.c): the test program had finished.
    ("the host's loader crashed at exit",
     re.compile(r"Inconsistency detected by ld\.so: dl-fini\.c")),
    # A staged program's copy (tests/support/StagedMain.cpp) died while Wine
    # was starting it, before its first line: Wine's process creation then
    # fails with ERROR_INTERNAL_ERROR, 1359. Seen under load; no test ran.
    ("the staged copy died while Wine started it",
     re.compile(r"^cannot start .*\.exe \(1359\)\s*$")),
]


class Run:
    """One ctest log: each test's result, seconds and output, by number."""

    def __init__(self, text):
        self.tests = {}
        current = None
        for line in text.splitlines():
            match = RESULT_LINE.match(line)
            if match:
                number = int(match.group(1))
                current = self.tests[number] = {
                    "name": match.group(2), "result": match.group(3).strip("*"),
                    "seconds": match.group(4), "output": []}
                continue
            if OUTPUT_ENDS.match(line):
                current = None
            elif current is not None:
                current["output"].append(line)

    def failed(self):
        return {n: t for n, t in self.tests.items() if not passed(t)}


def passed(test):
    return test["result"] in ("Passed", "Skipped", "Not Run (Disabled)")


def read_run(path):
    with open(path, errors="replace") as f:
        return Run(f.read())


def cause_of(test):
    for name, pattern in CAUSES:
        if any(pattern.search(line) for line in test["output"]):
            return name
    return None


def first_result(test):
    return "%s in %s s" % (test["result"], test["seconds"])


def pick(run):
    """The failed tests that run again: (number, line saying why)."""
    picked = []
    for number, test in sorted(run.failed().items()):
        cause = cause_of(test)
        if cause:
            picked.append((number, "%s: first %s, %s" % (test["name"], first_result(test), cause)))
    return picked


def settle(first, again):
    """The lines for the tests that ran again, and whether the run passes."""
    lines, passes = [], True
    for number, test in sorted(first.failed().items()):
        cause = cause_of(test)
        if not cause:
            passes = False
            continue
        second = again.tests.get(number)
        then = first_result(second) if second else "no result"
        if not second or not passed(second):
            passes = False
        lines.append("%s: first %s (%s), once more %s" % (test["name"], first_result(test),
                                                           cause, then))
    return lines, passes


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("pick")
    p.add_argument("--log", required=True)
    s = sub.add_parser("settle")
    s.add_argument("--log", required=True)
    s.add_argument("--again", required=True)
    args = parser.parse_args(argv)
    if args.command == "pick":
        run = read_run(args.log)
        for number, why in pick(run):
            print("%d\t%s" % (number, why))
        for test in run.failed().values():
            if not "".join(test["output"]).strip():
                print("reruns: %s: %s without a line of output; not run again, no cause being "
                      "known" % (test["name"], first_result(test)), file=sys.stderr)
        return 0
    lines, passes = settle(read_run(args.log), read_run(args.again))
    for line in lines:
        print(line)
    return 0 if passes else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
