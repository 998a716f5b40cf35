"""The test archive's check must see each way in which a report can differ
from ctest: run with `python3 -m unittest -q test_archive_check` in scripts/
(scripts/test.sh does)."""

import unittest

from archive_check import Report, compare

HEADER = ("Quorl Dezadur 1.0.0: test report\r\n"
          "================================\r\n\r\n"
          "System:        Windows 10.0, build 19045\r\n"
          "Branch:        Windows: every test asserts what Windows documents\r\n\r\n")


def report(body, summary):
    return Report(HEADER + "\r\ntests\\qd_paths_tests.exe\r\n" + body + "\r\n" + summary + "\r\n")


class Compare(unittest.TestCase):
    CTEST = {"qd_paths_tests.exe|Paths.Joins": "passed",
             "qd_paths_tests.exe|Paths.ReadOnly": "passed",
             "qd_other_tests.exe|Other.NotInTheArchive": "failed"}

    def problems(self, body, summary, mode="user", rc=0):
        return compare(report(body, summary), self.CTEST, mode, rc)[0]

    def test_the_same_verdicts_pass(self):
        body = ("passed   Paths.Joins  (0.10 s)\r\n"
                "         branch: windows: the system's text\r\n"
                "passed   Paths.ReadOnly  (0.20 s)\r\n")
        self.assertEqual(self.problems(body, "2 passed, 0 failed, 0 skipped"), [])

    def test_differences_are_each_named(self):
        cases = [
            ("a verdict differs",
             "passed   Paths.Joins  (0.10 s)\r\n"
             "FAILED   Paths.ReadOnly  (0.20 s): exit code 1\r\n"
             "         output:\r\n         | Failure\r\n",
             "1 passed, 1 failed, 0 skipped", 1, "Paths.ReadOnly: ctest passed"),
            ("a test is missing", "passed   Paths.Joins  (0.10 s)\r\n",
             "1 passed, 0 failed, 0 skipped", 0, "ctest ran qd_paths_tests.exe|Paths.ReadOnly"),
            ("the summary miscounts",
             "passed   Paths.Joins  (0.10 s)\r\npassed   Paths.ReadOnly  (0.20 s)\r\n",
             "3 passed, 0 failed, 0 skipped", 0, "the summary says"),
            ("the exit code hides a failure",
             "passed   Paths.Joins  (0.10 s)\r\nFAILED   Paths.ReadOnly  (0.20 s): exit code 1\r\n",
             "1 passed, 1 failed, 0 skipped", 0, "exit code 0 with 1 failed"),
            ("a user's run may not skip what ctest ran",
             "passed   Paths.Joins  (0.10 s)\r\n"
             "skipped  Paths.ReadOnly  (0.20 s): skipped: root may write; run the tests as a user other than root\r\n",
             "1 passed, 0 failed, 1 skipped", 0, "ctest passed, the archive skipped"),
        ]
        for what, body, summary, rc, expected in cases:
            with self.subTest(what):
                problems = self.problems(body, summary, rc=rc)
                self.assertTrue(any(expected in p for p in problems), problems)

    def test_root_may_skip_only_for_its_prerequisites(self):
        allowed = ("passed   Paths.Joins  (0.10 s)\r\n"
                   "skipped  Paths.ReadOnly  (0.20 s): skipped: root may write; "
                   "run the tests as a user other than root\r\n")
        self.assertEqual(self.problems(allowed, "1 passed, 0 failed, 1 skipped", "root"), [])
        other = allowed.replace("run the tests as a user other than root", "no reason")
        self.assertTrue(self.problems(other, "1 passed, 0 failed, 1 skipped", "root"))


if __name__ == "__main__":
    unittest.main()
