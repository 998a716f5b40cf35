// A test program for the runner's own check: one test of each kind of
// verdict, a failure and a hang among them. It is built, never listed for
// ctest nor put into the test archive; the archive's check runs it through
// the runner and reads what the report says of each.
#include <gtest/gtest.h>

#include <cstdio>
#include <windows.h>

TEST(RunnerSelfTest, Passes) {
    std::printf("[  BRANCH  ] %s: a branch line\n", "windows");
    SUCCEED();
}

TEST(RunnerSelfTest, FailsOnPurpose) {
    std::printf("output of a failure made on purpose\n");
    ADD_FAILURE() << "made to fail";
}

TEST(RunnerSelfTest, Skips) {
    GTEST_SKIP() << "made to skip; nothing to provide";
}

TEST(RunnerSelfTest, Hangs) {
    std::printf("hanging on purpose\n");
    std::fflush(stdout);
    for (;;)
        Sleep(1000);
}
