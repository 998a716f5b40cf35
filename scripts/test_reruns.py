"""The rerun decision of scripts/test.sh (reruns.py): run with
`python3 -m unittest -q test_reruns` in scripts/ (scripts/test.sh does)."""

import unittest

from reruns import Run, pick, settle

CRASH = "Inconsistency detected by ld.so: dl-fini.c: 1: _dl_fini: Assertion failed!"


def log(*tests):
    """A ctest log of --output-on-failure: (number, name, result, output)."""
    lines = ["Test project build", ""]
    for number, name, result, output in tests:
        lines.append("      Start %3d: %s" % (number, name))
        lines.append("%d/%d Test #%d: %s %s %s    0.06 sec" % (
            number, len(tests), number, name, "." * 20,
            "  Passed" if result == "Passed" else "***" + result))
        lines.extend(output)
    failed = [t for t in tests if t[2] != "Passed"]
    lines += ["", "%d%% tests passed, %d tests failed out of %d" % (
        100 * (len(tests) - len(failed)) // len(tests), len(failed), len(tests)), ""]
    if failed:
        lines.append("The following tests FAILED:")
        lines += ["\t%3d - %s (%s)" % (n, name, r) for n, name, r, _ in failed]
    return Run("\n".join(lines) + "\n")


class Reruns(unittest.TestCase):
    def test_only_a_named_cause_runs_again(self):
        cases = [
            ("the loader's crash at exit", "Failed", ["[  PASSED  ] 1 test.", CRASH], True),
            ("the crash as a signal", "Exception: SegFault", [CRASH], True),
            ("the staged copy dying as it starts", "Failed",
             [r"cannot start C:\users\q\Temp\qd-staged-1-2\qd_hostile_tests.exe (1359)"], True),
            ("the staged copy refused otherwise", "Failed",
             [r"cannot start C:\users\q\Temp\qd-staged-1-2\qd_hostile_tests.exe (5)"], False),
            ("no output at all", "Failed", [], False),
            ("a failed assertion", "Failed", ["x.cpp:3: Failure", "[  FAILED  ] A.B"], False),
            ("a time-out", "Timeout", ["[ RUN      ] A.B"], False),
        ]
        for what, result, output, again in cases:
            with self.subTest(what):
                run = log((1, "A.Before", "Passed", []), (2, "A.B", result, output),
                          (3, "A.After", "Passed", []))
                picked = pick(run)
                self.assertEqual([n for n, _ in picked], [2] if again else [])
                if again:
                    self.assertIn("A.B: first %s in 0.06 s" % result, picked[0][1])

    def test_the_run_passes_only_when_every_failure_was_named_and_passed_again(self):
        crashed = (2, "A.B", "Failed", [CRASH])
        cases = [
            ("passed again", [crashed], [(2, "A.B", "Passed", [])], True),
            ("failed twice", [crashed], [(2, "A.B", "Failed", ["x.cpp:3: Failure"])], False),
            ("crashed twice", [crashed], [(2, "A.B", "Failed", [CRASH])], False),
            ("missing from the second run", [crashed], [(5, "C.D", "Passed", [])], False),
            ("another failure beside it", [crashed, (3, "A.C", "Failed", [])],
             [(2, "A.B", "Passed", [])], False),
        ]
        for what, first, second, passes in cases:
            with self.subTest(what):
                lines, passed = settle(log(*first), log(*second))
                self.assertEqual(passed, passes)
                self.assertEqual(len(lines), 1)
                self.assertTrue(lines[0].startswith("A.B: first Failed in 0.06 s (the host's"),
                                lines[0])

    def test_a_failure_whose_output_only_follows_another_test_is_not_named(self):
        # The crash text belongs to the test whose result line it follows.
        run = log((1, "A.Crashed", "Failed", [CRASH]), (2, "A.Silent", "Failed", []))
        self.assertEqual([n for n, _ in pick(run)], [1])


if __name__ == "__main__":
    unittest.main()
