"""Reads the test archive's report (test-report.txt, written by
tests/runner/Runner.cpp) and ctest's own verdicts, and compares them; used by
scripts/test-archive.sh.

  archive_check.py ctest --tests JSON --log LOG [--log RERUN_LOG] --out FILE
      ctest's verdicts of the run whose log that is (JSON: what
      `ctest --show-only=json-v1` printed for that build), keyed by program
      and GoogleTest filter (the name the archive's report gives a test)
  archive_check.py compare --report FILE --ctest FILE --mode user|root --rc N
      the report's verdicts against ctest's: the same for every test of the
      archive's programs; as root, a test that ctest passed may instead skip
      for a refusal that the system does not make to root, or for the small
      drive that the run did not name
  archive_check.py selftest --report FILE --rc N --seconds N
      the report of the runner's own test program (tests/runner/
      SelfTestProgram.cpp): one test of each verdict, the hang stopped
"""

import argparse
import json
import ntpath
import re
import sys

VERDICT_LINE = re.compile(r"^(passed|skipped|FAILED) {2,3}(\S+)  \(([0-9.]+) s\)(?:: (.*))?$")
SUMMARY_LINE = re.compile(r"^(\d+) passed, (\d+) failed, (\d+) skipped$")
CTEST_LINE = re.compile(r"^\s*\d+/\d+ Test\s+#(\d+): .*[ .](Passed|\*\*\*[A-Za-z][A-Za-z ()]*?)"
                        r"\s+[0-9.]+ sec\s*$")
# Why a test may skip as root where ctest, as the unprivileged user with the
# small drive, ran it: a refusal or a device that Wine gives root alone, or
# the small drive that the run did not name (the remedies the skips name).
ROOT_SKIPS = ("a user other than root", "(not root;", "/full-drive E:")


class Report:
    """A report: its header lines, each test's verdict and branch lines, and
    its summary."""

    def __init__(self, text):
        self.header = {}
        self.tests = {}  # (program file name, test) -> dict
        self.summary = None
        self.lines = text.splitlines()
        program = None
        last = None
        in_header = True
        for line in self.lines:
            if in_header:
                match = re.match(r"^([A-Z][A-Za-z ]+):\s+(.*)$", line)
                if match:
                    self.header[match.group(1)] = match.group(2)
                    continue
                if line.strip() and not line.startswith("="):
                    if not line.startswith("Quorl Dezadur"):
                        in_header = False
            if in_header:
                continue
            match = VERDICT_LINE.match(line)
            if match:
                key = (program, match.group(2))
                if key in self.tests:
                    raise ValueError("the report names %s twice" % (key,))
                last = self.tests[key] = {"verdict": match.group(1).lower(),
                                          "why": match.group(4) or "", "branches": [],
                                          "output": []}
                continue
            if line.startswith("         branch: ") and last is not None:
                last["branches"].append(line[len("         branch: "):])
                continue
            if line.startswith("         | ") or line == "         |":
                last["output"].append(line[len("         | "):])
                continue
            match = SUMMARY_LINE.match(line)
            if match:
                self.summary = tuple(int(n) for n in match.groups())
                continue
            if line and not line.startswith(" "):
                program = ntpath.basename(line).lower()
                last = None


def read_report(path):
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(b"\xef\xbb\xbf"):
        raise ValueError("%s does not start with UTF-8's byte-order mark" % path)
    text = data[3:].decode("utf-8")
    if "\n" in text.replace("\r\n", ""):
        raise ValueError("%s has a line end that is not CRLF" % path)
    return Report(text)


def ctest_verdicts(tests, logs):
    with open(tests) as f:
        shown = json.load(f)
    keys = {}
    for number, test in enumerate(shown["tests"], start=1):
        command = test.get("command") or []
        programs = [c for c in command if c.lower().endswith(".exe")]
        if not programs:
            continue
        program = ntpath.basename(programs[0].replace("/", "\\")).lower()
        filters = [c[len("--gtest_filter="):] for c in command
                   if c.startswith("--gtest_filter=")]
        keys[number] = (program, filters[0] if filters else test["name"])
    verdicts = {}
    for log in logs:
        with open(log, errors="replace") as f:
            for line in f:
                match = CTEST_LINE.match(line)
                if match and int(match.group(1)) in keys:
                    word = match.group(2).strip("*")
                    verdict = {"Passed": "passed", "Skipped": "skipped",
                               "Not Run (Disabled)": "skipped"}.get(word, "failed")
                    # A later log (the rerun) has the last word.
                    verdicts["|".join(keys[int(match.group(1))])] = verdict
    return verdicts


def check_summary(report, rc, problems):
    if report.summary is None:
        problems.append("the report has no line 'N passed, N failed, N skipped'")
        return
    counted = tuple(sum(1 for t in report.tests.values() if t["verdict"] == v)
                    for v in ("passed", "failed", "skipped"))
    if report.summary != counted:
        problems.append("the summary says %s but the report lists %s" % (report.summary, counted))
    if report.lines[-1] != "%d passed, %d failed, %d skipped" % report.summary:
        problems.append("the summary is not the report's last line")
    if (rc == 0) != (report.summary[1] == 0):
        problems.append("exit code %d with %d failed" % (rc, report.summary[1]))


def compare(report, ctest, mode, rc):
    problems = []
    check_summary(report, rc, problems)
    programs = {program for program, _ in report.tests}
    wanted = {key: verdict for key, verdict in ctest.items()
              if key.split("|", 1)[0] in programs}
    seen = {"|".join(key): test for key, test in report.tests.items()}
    for key in sorted(set(wanted) - set(seen)):
        problems.append("ctest ran %s, the archive did not" % key)
    for key in sorted(set(seen) - set(wanted)):
        problems.append("the archive ran %s, ctest did not" % key)
    allowed = 0
    for key in sorted(set(seen) & set(wanted)):
        test, expected = seen[key], wanted[key]
        if test["verdict"] == expected:
            continue
        if (mode == "root" and expected == "passed" and test["verdict"] == "skipped"
                and any(reason in test["why"] for reason in ROOT_SKIPS)):
            allowed += 1
            continue
        problems.append("%s: ctest %s, the archive %s %s" % (key, expected, test["verdict"],
                                                             test["why"]))
    return problems, len(set(seen) & set(wanted)), allowed


def selftest(report, rc, seconds):
    problems = []
    check_summary(report, rc, problems)
    program = "qd_runner_selftest.exe"
    expect = {
        "RunnerSelfTest.Passes": ("passed", ""),
        "RunnerSelfTest.FailsOnPurpose": ("failed", "exit code 1"),
        "RunnerSelfTest.Skips": ("skipped", "skipped: made to skip; nothing to provide"),
        "RunnerSelfTest.Hangs": ("failed", "stopped at its time limit of %d s" % seconds),
    }
    for name, (verdict, why) in expect.items():
        test = report.tests.get((program, name))
        if test is None:
            problems.append("%s is not in the report" % name)
            continue
        if (test["verdict"], test["why"]) != (verdict, why):
            problems.append("%s: %s %r, expected %s %r" % (name, test["verdict"], test["why"],
                                                          verdict, why))
    failed = report.tests.get((program, "RunnerSelfTest.FailsOnPurpose"), {})
    if "output of a failure made on purpose" not in failed.get("output", []):
        problems.append("the failure's output is not in the report")
    hung = report.tests.get((program, "RunnerSelfTest.Hangs"), {})
    if "hanging on purpose" not in hung.get("output", []):
        problems.append("the hung test's output is not in the report")
    passed = report.tests.get((program, "RunnerSelfTest.Passes"), {})
    if passed.get("branches") != ["windows: a branch line"]:
        problems.append("the branch line is not under its test: %r" % passed.get("branches"))
    if report.summary != (1, 2, 1):
        problems.append("summary %s, expected 1 passed, 2 failed, 1 skipped" % (report.summary,))
    return problems


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="command", required=True)
    c = sub.add_parser("ctest")
    c.add_argument("--tests", required=True)
    c.add_argument("--log", action="append", required=True)
    c.add_argument("--out", required=True)
    p = sub.add_parser("compare")
    p.add_argument("--report", required=True)
    p.add_argument("--ctest", required=True)
    p.add_argument("--mode", choices=["user", "root"], required=True)
    p.add_argument("--rc", type=int, required=True)
    s = sub.add_parser("selftest")
    s.add_argument("--report", required=True)
    s.add_argument("--rc", type=int, required=True)
    s.add_argument("--seconds", type=int, required=True)
    args = parser.parse_args()

    if args.command == "ctest":
        verdicts = ctest_verdicts(args.tests, args.log)
        with open(args.out, "w") as f:
            json.dump(verdicts, f, indent=1, sort_keys=True)
        print("archive-check: %d verdicts of ctest" % len(verdicts))
        return 0
    report = read_report(args.report)
    if args.command == "compare":
        with open(args.ctest) as f:
            ctest = json.load(f)
        problems, compared, allowed = compare(report, ctest, args.mode, args.rc)
        print("archive-check (%s): %d tests compared with ctest, %d skipped as root for a "
              "prerequisite; header branch: %s" % (args.mode, compared, allowed,
                                                    report.header.get("Branch", "(none)")))
    else:
        problems = selftest(report, args.rc, args.seconds)
        print("archive-check: the runner's own test program, %d problems" % len(problems))
    for problem in problems:
        print("archive-check: " + problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
