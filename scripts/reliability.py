#!/usr/bin/env python3
"""Runs the hostile-input, fault and soak suites and writes docs/reliability.md.

The suites (tests/hostile) run through scripts/test.sh, so they get the same
set-up as every other test: built by setup.sh, run by ctest as the
unprivileged user qdtest, with a Wine prefix, an X server, a wineserver and a
small file system for the disk-full faults of their own. Each test records
what it tried and what it left as properties in gtest's JSON output; this
script reads those files and ctest's JUnit report and writes the document.

Usage (as root, like scripts/test.sh):
    python3 scripts/reliability.py                 # run the suites, write the doc
    python3 scripts/reliability.py --results DIR   # write it from an earlier run's DIR
    python3 scripts/reliability.py --keep DIR      # run, and keep the results in DIR
"""

import argparse
import datetime
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FILTER = "^Hostile"
PROGRAMS = ("qd_hostile_tests", "qd_hostile_soak_tests", "qd_hostile_dll_tests")
STANDARD_KEYS = {"name", "file", "line", "status", "result", "timestamp", "time",
                 "classname", "failures", "value_param", "type_param"}


def run_suites(results):
    """Runs the suites through scripts/test.sh; gtest and ctest write into `results`."""
    json_dir = os.path.join(results, "json")
    os.makedirs(json_dir)
    # The tests run as another user: the folders must take their files.
    os.chmod(results, 0o777)
    os.chmod(json_dir, 0o777)
    env = dict(os.environ)
    # The test programs see the machine's root folder as drive Z:.
    env["GTEST_OUTPUT"] = "json:Z:" + json_dir.replace("/", "\\") + "\\"
    command = ["bash", os.path.join(HERE, "scripts", "test.sh"), "-R", FILTER,
               "--output-junit", os.path.join(results, "ctest.xml")]
    with open(os.path.join(results, "run.log"), "w") as log:
        process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, text=True)
        for line in process.stdout:
            sys.stdout.write(line)
            log.write(line)
        return process.wait()


def ctest_name(name):
    """ctest names parameterised tests with a "  # GetParam() = ..." tail."""
    return name.split("  #", 1)[0].strip()


def read_results(results):
    """One record per test: its outcome, its failures and the properties it noted."""
    tests = {}
    for path in sorted(glob.glob(os.path.join(results, "json", "*.json"))):
        if not os.path.basename(path).startswith(PROGRAMS):
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            try:
                data = json.load(f)
            except ValueError:
                continue
        for suite in data.get("testsuites", []):
            for case in suite.get("testsuite", []):
                if "result" not in case:  # a listing made by test discovery
                    continue
                full = suite["name"] + "." + case["name"]
                failures = [clean(strip_location(f["failure"])) for f in case.get("failures", [])]
                if case["result"] == "SKIPPED":
                    outcome = "skipped"
                elif failures:
                    outcome = "failed"
                else:
                    outcome = "passed"
                props = {k: clean(v) for k, v in case.items() if k not in STANDARD_KEYS}
                tests[full] = {"outcome": outcome, "failures": failures, "props": props,
                               "time": case.get("time", "")}
    junit = os.path.join(results, "ctest.xml")
    if os.path.exists(junit):
        for case in ElementTree.parse(junit).getroot().iter("testcase"):
            full = ctest_name(case.get("name", ""))
            if full in tests:
                continue
            # No gtest output: the program crashed, hung or was stopped.
            status = case.get("status", "")
            failure = case.find("failure")
            why = failure.get("message", "") if failure is not None else status
            tests[full] = {"outcome": "passed" if status == "run" else "failed",
                           "failures": ["no result recorded (ctest: %s)" % why],
                           "props": {}, "time": case.get("time", "")}
    return tests


def clean(text):
    """gtest writes each byte of a UTF-8 text as its own \\u00XX: join them
    again; and name the run's folders by role, as the tests do."""
    text = str(text)
    if all(ord(c) < 256 for c in text):
        try:
            text = text.encode("latin-1").decode("utf-8")
        except UnicodeError:
            pass
    for pattern, label in ((r"C:\\users\\[^\\]+\\Temp\\qdh-\d+-\d+", "<tree>"),
                           (r"C:\\users\\[^\\]+\\Temp\\qd-staged-\d+-\d+", "<program>"),
                           (r"C:\\users\\[^\\]+\\Temp", "<temp>")):
        text = re.sub(pattern, label.replace("\\", "\\\\"), text, flags=re.IGNORECASE)
    return text


def strip_location(text):
    """A failure starts with the file and line: keep only the file's own name."""
    first, _, rest = text.partition("\n")
    return os.path.basename(first.replace("\\", "/")) + "\n" + rest


def code(text):
    """A table cell in a code span (paths keep their backslashes and <labels>)."""
    text = str(text).replace("\r", "").replace("\n", " ").strip()
    if not text:
        return ""
    text = text.replace("|", "\\|")
    fence = "``" if "`" in text else "`"
    return fence + text + fence


def cell(text):
    text = str(text).replace("\r", "").replace("\n", "; ").strip().rstrip(";")
    text = text.replace("\\", "\\\\")
    return text.replace("|", "\\|").replace("<", "&lt;").replace(">", "&gt;")


def mark(outcome):
    return {"passed": "pass", "failed": "**FAIL**", "skipped": "skipped"}[outcome]


def counts(tests, prefix):
    chosen = [t for name, t in tests.items() if name.startswith(prefix)]
    result = {k: sum(1 for t in chosen if t["outcome"] == k)
              for k in ("passed", "failed", "skipped")}
    result["all"] = len(chosen)
    return result


def path_table(tests, prefix, out):
    out.append("| case | path as given | expected | outcome | left on disk | ms | result |")
    out.append("|---|---|---|---|---|---|---|")
    # In the order of the table of cases.
    for name, t in sorted(tests.items(), key=lambda kv: int(kv[1]["props"].get("order", 999))):
        if not name.startswith(prefix):
            continue
        p = t["props"]
        left = p.get("left", "")
        if t["outcome"] == "skipped":
            left = p.get("skipped", left)
        outcome = p.get("outcome", "")
        if "prompt" in p:
            outcome += "; " + p["prompt"]
        ms = p.get("ms", "")
        out.append("| %s | %s | %s | %s | %s | %s | %s |" % (
            cell(p.get("what", name.rsplit("/", 1)[-1])), code('"%s"' % p.get("typed", "")), cell(p.get("expect", "")),
            code(outcome), code(left), ms, mark(t["outcome"])))


def fault_section(tests, prefix, out):
    for name, t in sorted(tests.items()):
        if not name.startswith(prefix):
            continue
        title = name.split(".", 1)[1]
        words = re.sub(r"(?<!^)(?=[A-Z])", " ", title).lower()
        out.append("- **%s** (%s)" % (words[0].upper() + words[1:], mark(t["outcome"])))
        p = t["props"]
        if t["outcome"] == "skipped":
            out.append("  - skipped: %s" % cell(p.get("skipped", "no reason recorded")))
        # One line per case, in the order the test ran them: its outcome, then
        # what it left.
        cases = {}
        for key, value in p.items():
            if key == "skipped":
                continue
            label, _, part = key.rpartition(": ")
            if not label:
                label, part = key, ""
            cases.setdefault(label, []).append((part, value))
        for label, parts in cases.items():
            text = "; ".join(("%s: %s" % (part, code(v)) if part else code(v))
                             for part, v in parts)
            out.append("  - %s: %s" % (cell(label), text))
        for failure in t["failures"]:
            out.append("  - failure: %s" % code(failure[:400]))


FIGURES = [
    ("handles", "handles (GetProcessHandleCount)"),
    ("gdi", "GDI objects (GetGuiResources)"),
    ("user", "USER objects (GetGuiResources)"),
    ("private", "private bytes (PrivateUsage)"),
    ("handles_counted", "handles counted (GetHandleInformation over the handle values)"),
    ("gdi_counted", "GDI objects counted by table index (GetObjectType)"),
    ("windows", "windows of the process"),
    ("committed", "committed private memory (VirtualQuery over the address space)"),
    ("heap", "heap bytes in use (HeapWalk over the process's heaps)"),
]


def soak_section(tests, out):
    for test, key, what in (("HostileSoak.AThousandInstallsInARow", "install",
                             "1,000 installs in one process (real handler, real confirmation box)"),
                            ("HostileSoak.AThousandExecuteCallsInARow", "execute",
                             "1,000 Execute calls (real replace prompt answered Yes each time)")):
        t = tests.get(test)
        if not t:
            out.append("- %s: no result recorded" % what)
            continue
        p = t["props"]
        out.append("### %s" % what)
        out.append("")
        out.append("Result: %s. %s runs after a warm-up of 50, in %s s (%s ms a run)." % (
            mark(t["outcome"]), p.get(key + ".runs", "?"), p.get(key + ".seconds", "?"),
            p.get(key + ".ms_per_run", "?")))
        out.append("")
        out.append("| figure | before | half-way | after | growth | allowed |")
        out.append("|---|---:|---:|---:|---:|---:|")
        for fkey, fwhat in FIGURES:
            base = key + "." + fkey
            if base + ".before" not in p:
                continue
            before, half, after = (int(p[base + s]) for s in (".before", ".half", ".after"))
            system_counter = fkey in ("handles", "gdi", "user", "private")
            note = (" (this system reports 0)"
                    if system_counter and before == after == half == 0 else "")
            out.append("| %s%s | %d | %d | %d | %+d | %s |" % (
                fwhat, note, before, half, after, after - before, p.get(base + ".bound", "")))
        for failure in t["failures"]:
            out.append("")
            out.append("Failure: %s" % code(failure[:400]))
        out.append("")
    t = tests.get("HostileSoak.TheReadingsSeeALeak")
    if t:
        p = t["props"]
        seen = ", ".join("%s %s" % (w.split(" (")[0], p.get("leak seen." + k, "?"))
                         for k, w in FIGURES)
        out.append("The readings were checked against a deliberate leak in the same process "
                   "(20 events, 20 fonts, 3 windows, 2 MiB of pages, 100 blocks of 1,000 "
                   "bytes): %s (%s). Growth seen: %s." % (
                       "each figure this system reports saw it" if t["outcome"] == "passed"
                       else "**a figure missed it**", mark(t["outcome"]), seen))
        out.append("")


def wine_version():
    try:
        return subprocess.run(["wine", "--version"], capture_output=True, text=True,
                              timeout=30).stdout.strip()
    except (OSError, subprocess.SubprocessError):
        return "unknown"


def write_doc(tests, output, exit_code):
    out = []
    now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    out.append("# Reliability: hostile input, real faults, soak")
    out.append("")
    out.append("Written by `python3 scripts/reliability.py` from a run of the suites in "
               "`tests/hostile` (%s, %s, as the unprivileged test user, through "
               "`scripts/test.sh`). Do not edit by hand: run the script again." % (
                   now, wine_version()))
    out.append("")
    total = counts(tests, "")
    out.append("**%d tests: %d passed, %d failed, %d skipped** (ctest exit code %d)." % (
        total["all"], total["passed"], total["failed"], total["skipped"], exit_code))
    out.append("")
    out.append("| suite | tests | passed | failed | skipped |")
    out.append("|---|---:|---:|---:|---:|")
    for prefix, what in (("Hostile/HostileInstallPath.", "hostile paths through Install"),
                         ("Hostile/HostileCopyPath.AsTheDestination", "the same paths as Execute's destination"),
                         ("Hostile/HostileCopyPath.AsTheOrigin", "the same paths as Execute's origin"),
                         ("HostileInstallFaults.", "real faults under Install"),
                         ("HostileCopyFaults.", "real faults under Execute"),
                         ("HostileDllSearch.", "a DLL planted beside the program"),
                         ("HostileSoak.", "soak")):
        c = counts(tests, prefix)
        out.append("| %s | %d | %d | %d | %d |" % (what, c["all"], c["passed"], c["failed"],
                                                  c["skipped"]))
    out.append("")
    out.append("Paths are shown with these names for the run's folders: `<tree>` is the "
               "case's own temporary folder (with `Override` and the current folder `cwd` "
               "in it), `<program>` the folder the test program runs from (its "
               "`quorldata\\a_antipoison.uti` is the install source), `<temp>` the system's "
               "temporary folder, `<start>` the current folder the test program started in. "
               "Long paths are shortened in the middle.")
    out.append("")
    out.append("What every case checks: before and after, a snapshot of the case's tree, the "
               "program's folder, the start folder, the temporary folder and the system "
               "drive's root; the only change allowed is the one copy at the intended place. "
               "The source (origin) is compared byte for byte. Create and open errors are "
               "compared with `Cannot create file \"<full path>\". <system text>` for the code "
               "the system gives to the same call, made by the test right after (with the "
               "source held as the action holds it), never with a fixed sentence. Each case "
               "runs in a process of its own with a time limit of 60 s, so a hang would fail "
               "it.")
    out.append("")

    out.append("## Hostile target paths through the install action")
    out.append("")
    out.append("The real handler `Button1Click` with the path typed into the target field; "
               "the real confirmation box answered OK by pressing it; the failure that would "
               "go to the error box caught and checked. Expected: *copy* (a byte-for-byte "
               "copy lands exactly at the place the path names, nothing else changes), "
               "*refused* (the create error with the system's text, nothing changes), "
               "*device* (refused, or taken by the device with no file anywhere), *file "
               "system decides* (one of the two, checked as such), *the source itself* "
               "(refused: the action holds the source with writing denied).")
    out.append("")
    path_table(tests, "Hostile/HostileInstallPath.", out)
    out.append("")
    out.append("## The same paths through the copy component's Execute")
    out.append("")
    out.append("As the destination (origin: a real file of 70,000 bytes, a whole block and a "
               "remainder; `Warning` off). A name the system refuses gives outcome 103 and "
               "the I/O failure \"I/O error 103\" (every write met a file that did not open); "
               "the file layer holds names of at most 259 characters, so longer ones are "
               "refused the same way; a spelling of the origin gives 32 and touches nothing.")
    out.append("")
    path_table(tests, "Hostile/HostileCopyPath.AsTheDestination/", out)
    out.append("")
    out.append("As the origin (destination: an existing file of 5,000 other bytes that must "
               "survive whatever the origin is). A path that names the origin's file copies "
               "it (outcome 0); a path longer than the 259 characters the file layer holds "
               "is refused as a name, whether a file has it or not: outcome 206, nothing "
               "opened, nothing changed; anything else is an origin that does not exist: "
               "outcome 2, nothing opened, nothing changed.")
    out.append("")
    path_table(tests, "Hostile/HostileCopyPath.AsTheOrigin/", out)
    out.append("")
    out.append("## Real faults")
    out.append("")
    out.append("The disk-full faults use a file system of 1 MiB that the test session "
               "(`scripts/session.sh`) mounts (tmpfs) and maps in the test prefix as drive `Q:`; read-only files are "
               "refused only for an unprivileged user, which the run is. Files are held by a "
               "second process (`qd_hold_file`) with the access and sharing named; the "
               "changes \"while the box is open\" are made inside the box's own loop, just "
               "before its button is pressed.")
    out.append("")
    out.append("### Under the install action")
    out.append("")
    fault_section(tests, "HostileInstallFaults.", out)
    out.append("")
    out.append("### Under Execute")
    out.append("")
    fault_section(tests, "HostileCopyFaults.", out)
    out.append("")
    out.append("### A DLL planted beside the program")
    out.append("")
    out.append("A `comctl32.dll` of our own (`tests/support/PlantedComctl32.cpp`), which "
               "leaves a mark file when it is loaded, lies in the test program's folder, "
               "which the system searches before System32 for a DLL that is not a known "
               "DLL; Wine is told to prefer it to its own (`WINEDLLOVERRIDES` "
               "`comctl32=n,b`). The test program has its own `main`, "
               "not the program's process entry that restricts the DLL search, so the "
               "loading of the common controls must itself ask for System32. The program's "
               "own entry is checked by `Entry.DllSearchIsSystem32BeforeStaticInitialisers` "
               "and `e2e.installer_planted_comctl32`, outside these suites.")
    out.append("")
    fault_section(tests, "HostileDllSearch.", out)
    out.append("")
    out.append("## Soak")
    out.append("")
    out.append("The process's resources are read after a warm-up, half-way and at the end; "
               "growth beyond the allowed noise fails the test. The system's own counters "
               "are reported as the system gives them: under Wine, `GetProcessHandleCount`, "
               "`GetGuiResources` and `PrivateUsage` read 0, so the same quantities are also "
               "counted directly (handle values that answer, GDI table entries that answer, "
               "windows, committed private pages, heap bytes in use).")
    out.append("")
    soak_section(tests, out)

    out.append("## Notes")
    out.append("")
    out.append("What these runs found and why some cases are what they are is kept by hand "
               "in [reliability-notes.md](reliability-notes.md).")
    out.append("")

    failed = [(n, t) for n, t in sorted(tests.items()) if t["outcome"] == "failed"]
    out.append("## Failures")
    out.append("")
    if not failed:
        out.append("None.")
    for name, t in failed:
        out.append("- %s" % code(name))
        for failure in t["failures"]:
            out.append("  - %s" % code(failure[:600]))
    out.append("")
    with open(output, "w", encoding="utf-8") as f:
        f.write("\n".join(out))
    print("reliability: wrote %s (%d tests: %d passed, %d failed, %d skipped)" % (
        os.path.relpath(output, HERE), total["all"], total["passed"], total["failed"],
        total["skipped"]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--results", help="write the doc from this earlier run's folder")
    parser.add_argument("--keep", help="run and keep the results in this folder")
    parser.add_argument("--output", default=os.path.join(HERE, "docs", "reliability.md"))
    args = parser.parse_args()

    exit_code = 0
    if args.results:
        results = args.results
        status = os.path.join(results, "exit-code")
        if os.path.exists(status):
            exit_code = int(open(status).read().strip() or 0)
    else:
        if os.geteuid() != 0:
            sys.exit("reliability: run this as root, as scripts/test.sh needs")
        results = args.keep or tempfile.mkdtemp(prefix="qd-reliability.")
        if args.keep:
            os.makedirs(results, exist_ok=True)
        exit_code = run_suites(results)
        with open(os.path.join(results, "exit-code"), "w") as f:
            f.write(str(exit_code))
    tests = read_results(results)
    if not tests:
        sys.exit("reliability: the run recorded no results (see its output above)")
    os.makedirs(os.path.dirname(args.output), exist_ok=True)
    write_doc(tests, args.output, exit_code)
    if not args.results and not args.keep:
        shutil.rmtree(results, ignore_errors=True)
    return 0 if exit_code == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
