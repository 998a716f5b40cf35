#pragma once
// What the test runner reads and decides, apart from the processes it starts:
// the list of test programs, a GoogleTest program's list of tests, and the
// verdict of one test from its exit code and output. Kept free of the system
// so that its own tests can feed it text.

#include <string>
#include <utility>
#include <vector>

namespace qdrunner {

// One line of the list of test programs (tests.txt beside the runner):
//   gtest <seconds> <program> [wine:NAME=VALUE ...]
//   exit <seconds> <program> <test name> [wine:NAME=VALUE ...]
// A gtest program's tests are listed by the program itself and each runs
// alone with that time limit; an exit program is one test, passed when it
// ends with 0. wine: settings go into the program's environment only when
// the runner runs under Wine. Blank lines and lines starting with # are
// skipped.
struct ProgramEntry {
    enum class Kind { GTest, Exit };
    Kind kind = Kind::GTest;
    int seconds = 0;
    std::string program;                   // relative to the runner's folder, with backslashes
    std::string testName;                  // exit programs only
    std::vector<std::string> wineSettings; // "NAME=VALUE"
};

// The entries of a list, or throws std::runtime_error naming the line.
std::vector<ProgramEntry> ParseProgramList(const std::string& text);

// One test as a program lists it with --gtest_list_tests: the name to give
// --gtest_filter ("Suite.Test", "Prefix/Suite.Test/0"), which is also the
// name the report gives it.
struct ListedTest {
    std::string filter;
    bool disabled = false;
};

std::vector<ListedTest> ParseTestList(const std::string& output);

enum class Verdict { Passed, Failed, Skipped };

struct Outcome {
    Verdict verdict = Verdict::Failed;
    std::string why; // a skip's message, or why a failure failed
};

// The verdict of one test run by itself: skipped when GoogleTest says so (its
// "[  SKIPPED ]" line, as ctest reads it), passed when the program ended with
// 0 and said "[       OK ]" for that test, failed otherwise. `timedOut`
// overrides everything.
Outcome Judge(const std::string& filter, const std::string& output, unsigned long exitCode,
              bool timedOut, int seconds);

// The verdict of a program that is one test (an exit entry): passed when it
// ends with 0, skipped when it ends with 77 (ctest's SKIP_RETURN_CODE for it)
// with the last line it printed as the reason, failed otherwise.
Outcome JudgeExit(const std::string& output, unsigned long exitCode, bool timedOut, int seconds);

// The DLL overrides of a WINEDLLOVERRIDES value ("comctl32=n,b;a,b=n") as
// the pairs Wine's registry keeps them in (DLL name, "native,builtin"). The
// runner under Wine hands them to a program as its own registry settings
// (Wine builds a new process's WINEDLLOVERRIDES from its Unix environment,
// not from the environment block it is given); the tests read the variable
// with it (support/Host.cpp).
std::vector<std::pair<std::string, std::string>> ParseDllOverrides(const std::string& value);

// The lines that a test marks as the branch it took on this system
// ("[  BRANCH  ] wine: ..."), without the tag.
std::vector<std::string> BranchLines(const std::string& output);

// Line ends made CRLF, and a final line end added, for a report that Windows'
// own editors show as written.
std::string WindowsLines(const std::string& text);

} // namespace qdrunner
