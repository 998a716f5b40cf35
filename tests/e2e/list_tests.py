"""Lists the end-to-end tests for CTest, one line each: the CTest name (without
its "e2e." prefix), the unittest name to run and the time it may take.

The tests are found the way unittest finds them (every test_*.py here, every
test method of every TestCase), so a test added to a file runs without
anything else to change. A class marked with harness.ctest runs as one test;
any other test method runs on its own, under its harness.ctest name or else
one made from its module, class and method.

Importing the test files runs nothing of the program: they need no display,
no prefix and no build. Fails loudly on two tests with one name.
"""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
METHOD_TIMEOUT = 120  # seconds
CLASS_TIMEOUT = 300   # a class prepares a prefix of its own first


def tests(suite):
    for test in suite:
        if isinstance(test, unittest.TestSuite):
            yield from tests(test)
        else:
            yield test


def derived_name(test):
    cls = type(test)
    module = cls.__module__.removeprefix("test_")
    return "%s.%s.%s" % (module, cls.__name__, test._testMethodName.removeprefix("test_"))


def listing():
    sys.path.insert(0, HERE)
    loader = unittest.TestLoader()
    suite = loader.discover(HERE, pattern="test_*.py", top_level_dir=HERE)
    if loader.errors:
        raise SystemExit("list_tests: the test files do not load:\n" + "\n".join(loader.errors))
    rows, classes = {}, set()
    for test in tests(suite):
        cls = type(test)
        class_name = cls.__dict__.get("ctest_name")
        if class_name:
            if cls in classes:
                continue
            classes.add(cls)
            row = (class_name, "%s.%s" % (cls.__module__, cls.__name__), CLASS_TIMEOUT)
        else:
            method = getattr(cls, test._testMethodName)
            row = (getattr(method, "ctest_name", None) or derived_name(test), test.id(),
                   METHOD_TIMEOUT)
        if row[0] in rows:
            raise SystemExit("list_tests: two tests are named %s: %s and %s"
                             % (row[0], rows[row[0]][1], row[1]))
        rows[row[0]] = row
    return sorted(rows.values(), key=lambda r: r[1])


if __name__ == "__main__":
    for name, test, timeout in listing():
        print("%s %s %d" % (name, test, timeout))
