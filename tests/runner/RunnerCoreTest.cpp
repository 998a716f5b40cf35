// The test runner's reading of lists and output: what it gets wrong here, it
// reports wrongly for every program of the test archive.
#include "runner/RunnerCore.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace qdrunner;

TEST(RunnerLists, TestsAreNamedAsTheFilterTakesThem) {
    // As GoogleTest lists them, after whatever a program prints first.
    const std::string listing = "Running main() from gtest_main.cc\r\n"
                                "Paths.\r\n"
                                "  JoinsPlainly\r\n"
                                "  DISABLED_Slow\r\n"
                                "Hostile/InstallPaths.\r\n"
                                "  Installs/0  # GetParam() = device_COM1\r\n"
                                "  Installs/1  # GetParam() = trailing dot.\r\n"
                                "Sized/Streams/0.  # TypeParam = int\r\n"
                                "  Reads\r\n";
    const auto tests = ParseTestList(listing);
    ASSERT_EQ(tests.size(), 5u);
    const struct {
        const char* filter;
        bool disabled;
    } expected[] = {
        {"Paths.JoinsPlainly", false},
        {"Paths.DISABLED_Slow", true},
        {"Hostile/InstallPaths.Installs/0", false},
        {"Hostile/InstallPaths.Installs/1", false},
        {"Sized/Streams/0.Reads", false},
    };
    for (std::size_t i = 0; i < tests.size(); ++i) {
        SCOPED_TRACE(expected[i].filter);
        EXPECT_EQ(tests[i].filter, expected[i].filter);
        EXPECT_EQ(tests[i].disabled, expected[i].disabled);
    }
}

TEST(RunnerLists, ProgramListTakesBothKindsAndNamesTheBadLine) {
    const auto entries = ParseProgramList("# programs\n"
                                          "gtest 120 tests\\qd_runtime_tests.exe\n"
                                          "\n"
                                          "exit 60 entry\\dll.exe Entry.Search "
                                          "wine:WINEDLLOVERRIDES=comctl32=n,b\n");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].kind, ProgramEntry::Kind::GTest);
    EXPECT_EQ(entries[0].seconds, 120);
    EXPECT_EQ(entries[0].program, "tests\\qd_runtime_tests.exe");
    EXPECT_TRUE(entries[0].wineSettings.empty());
    EXPECT_EQ(entries[1].kind, ProgramEntry::Kind::Exit);
    EXPECT_EQ(entries[1].testName, "Entry.Search");
    ASSERT_EQ(entries[1].wineSettings.size(), 1u);
    EXPECT_EQ(entries[1].wineSettings[0], "WINEDLLOVERRIDES=comctl32=n,b");

    for (const char* bad : {"gtest soon tests\\a.exe", "gtest 0 tests\\a.exe", "exit 5 a.exe",
                            "gtest 5 a.exe LANG=C", "run 5 a.exe"}) {
        SCOPED_TRACE(bad);
        try {
            ParseProgramList(std::string("\n") + bad + "\n");
            ADD_FAILURE() << "taken";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
        }
    }
}

TEST(RunnerVerdicts, FromExitCodeAndOutput) {
    const std::string ran = "[ RUN      ] Paths.Joins\n";
    const struct {
        const char* what;
        std::string output;
        unsigned long exitCode;
        bool timedOut;
        Verdict verdict;
        const char* why;
    } cases[] = {
        {"passed", ran + "[       OK ] Paths.Joins (3 ms)\n", 0, false, Verdict::Passed, ""},
        {"skipped, with its message on two lines",
         ran + "C:/src/tests/Paths.cpp:12: Skipped\nneeds a small drive;\n  name one\n\n"
               "[  SKIPPED ] Paths.Joins (0 ms)\n",
         0, false, Verdict::Skipped, "needs a small drive; name one"},
        {"failed", ran + "Paths.cpp:9: Failure\n[  FAILED  ] Paths.Joins (1 ms)\n", 1, false,
         Verdict::Failed, "exit code 1"},
        {"crashed", ran, 0xC0000005ul, false, Verdict::Failed, "exit code 3221225477 (0xC0000005)"},
        {"ended with 0 but ran nothing of it", "[       OK ] Paths.JoinsTwice (1 ms)\n", 0, false,
         Verdict::Failed, "ended with 0 but the test did not report OK"},
        {"hung", ran, 1, true, Verdict::Failed, "stopped at its time limit of 60 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = Judge("Paths.Joins", c.output, c.exitCode, c.timedOut, 60);
        EXPECT_EQ(outcome.verdict, c.verdict);
        EXPECT_EQ(outcome.why, c.why);
    }
}

TEST(RunnerVerdicts, OfAProgramThatIsOneTest) {
    const Outcome skipped = JudgeExit(
        "[  BRANCH  ] wine: x\nWine loads its own comctl32; set the override\n\n", 77, false, 60);
    EXPECT_EQ(skipped.verdict, Verdict::Skipped);
    EXPECT_EQ(skipped.why, "Wine loads its own comctl32; set the override");
    EXPECT_EQ(JudgeExit("", 0, false, 60).verdict, Verdict::Passed);
    EXPECT_EQ(JudgeExit("came from the folder\n", 1, false, 60).why, "exit code 1");
    EXPECT_EQ(JudgeExit("", 0, true, 60).verdict, Verdict::Failed);
}

TEST(RunnerLists, DllOverridesAsWinesRegistryKeepsThem) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(ParseDllOverrides("comctl32=n,b"), (Pairs{{"comctl32", "native,builtin"}}));
    EXPECT_EQ(ParseDllOverrides("mscoree,mshtml=;comctl32=b"),
              (Pairs{{"mscoree", ""}, {"mshtml", ""}, {"comctl32", "builtin"}}));
}

TEST(RunnerReport, BranchLinesAndWindowsLineEnds) {
    const auto branches = BranchLines("[ RUN      ] A.B\n[  BRANCH  ] wine: no cue state\r\n"
                                      "x [  BRANCH  ] not at the start\n");
    ASSERT_EQ(branches.size(), 1u);
    EXPECT_EQ(branches[0], "wine: no cue state");
    EXPECT_EQ(WindowsLines("a\nb\r\nc"), "a\r\nb\r\nc\r\n");
}
