// What the target field can hold, and the failures Install raises for it:
// each file error with its text, the files left alone (a missing source or
// folder, a folder, the source itself, an empty field, a file another program
// holds open, a read-only file), and format signs used as typed.

#include "installer/InstallerFixture.h"
#include "support/FileFixture.h"
#include "support/HeldByAnotherProcess.h"
#include "support/Program.h"
#include "support/Staged.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

using namespace qdtest;

namespace {

// -------------------------------------------------------- the target field

TEST_F(InstallerTest, FailuresRaiseTheFileErrorsAndLeaveTheFilesAlone) {
    // The source's path is taken once, because the missing-source message must name it even after
    // the file has been deleted.
    const std::string source = InstallSourceAsBuilt();
    struct Case {
        const char* what;
        std::function<std::string()> prepare; // returns the target text
        // Class name of the exception that Install is expected to raise.
        const char* kind;
        std::function<std::string(const std::string& target)> message;
        std::string mustNotExist; // after the failure
    };
    // The missing folder must not be created by the failed install; the folder case and the
    // source-as-target case leave no path to check, so their mustNotExist is empty.
    const Case cases[] = {
        {"missing source",
         [&] {
             DeleteFileA(InstallSource().c_str());
             return dir / "target.uti";
         },
         "EFOpenError",
         [&](const std::string&) { return OpenErrorText(source, ERROR_FILE_NOT_FOUND); },
         dir / "target.uti"},
        {"missing folder", [&] { return dir / "no such folder\\target.uti"; }, "EFCreateError",
         [](const std::string& t) { return CreateErrorText(t, ERROR_PATH_NOT_FOUND); },
         dir / "no such folder"},
        {"a folder, not a file", [&] { return dir.Path(); }, "EFCreateError",
         [](const std::string& t) { return CreateErrorText(t, ERROR_ACCESS_DENIED); }, ""},
        {"the source itself", [] { return InstallSource(); }, "EFCreateError",
         [](const std::string& t) { return CreateErrorText(t, ERROR_SHARING_VIOLATION); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case first rewrites the source with the shipped bytes, which undoes the deletion
        // made by the missing-source case.
        WriteBytes(InstallSource(), shipped);
        const std::string target = c.prepare();
        const Outcome outcome = Install(target);
        ASSERT_EQ(outcome.boxes.size(), 1u);
        // The prompt is still shown once, with the target as typed, before the failure.
        EXPECT_EQ(outcome.boxes[0].message, Prompt(target));
        EXPECT_TRUE(outcome.raised.any);
        EXPECT_EQ(outcome.raised.className, c.kind);
        EXPECT_EQ(outcome.raised.message, c.message(target));
        if (!c.mustNotExist.empty()) {
            EXPECT_FALSE(PathExists(c.mustNotExist));
        }
        // Whenever the source still exists, its bytes must be those just written.
        if (PathExists(InstallSource())) {
            EXPECT_TRUE(ReadBytes(InstallSource()) == shipped) << "the source was changed";
        }
    }
}

TEST_F(InstallerTest, AnEmptyTargetFieldAsksWithNothingAfterToThenFailsToCreate) {
    const Outcome outcome = Install("");
    ASSERT_EQ(outcome.boxes.size(), 1u);
    // With nothing typed, nothing appears between "to " and the question mark.
    EXPECT_EQ(outcome.boxes[0].message, "Copy a_antipoison.uti to ?");
    EXPECT_EQ(outcome.raised.className, "EFCreateError");
    // Only the start of the message is fixed; the system's error text after it is not checked.
    EXPECT_TRUE(outcome.raised.message.starts_with("Cannot create file \"\". "))
        << outcome.raised.message;
}

TEST_F(InstallerTest, ATargetHeldOpenByAnotherProgramIsNotCreated) {
    const std::string target = dir / "held.uti";
    const std::vector<char> kept = Pattern(3000, 4);
    WriteBytes(target, kept);
    {
        // The holder lives only in this block, so the file is released before its bytes are read
        // back.
        HeldByAnotherProcess holder(target);
        ASSERT_TRUE(holder.Holding());
        const Outcome outcome = Install(target);
        EXPECT_EQ(outcome.raised.className, "EFCreateError");
        EXPECT_EQ(outcome.raised.message, CreateErrorText(target, ERROR_SHARING_VIOLATION));
    }
    EXPECT_TRUE(ReadBytes(target) == kept);
}

TEST_F(InstallerTest, AReadOnlyTargetIsNotReplaced) {
    const std::string target = dir / "read-only.uti";
    const std::vector<char> kept = Pattern(3000, 5);
    WriteBytes(target, kept);
    // If this user can still write the read-only file, the case cannot be shown, and the macro
    // skips or fails the test.
    if (!MakeReadOnlyAndCheck(target))
        QD_SKIP_OR_FAIL_WITHOUT_PERMISSIONS("the system lets this user write a read-only file");
    const Outcome outcome = Install(target);
    EXPECT_EQ(outcome.raised.className, "EFCreateError");
    EXPECT_EQ(outcome.raised.message, CreateErrorText(target, ERROR_ACCESS_DENIED));
    EXPECT_TRUE(ReadBytes(target) == kept);
}

TEST_F(InstallerTest, APercentSignInTheTargetShowsAndIsUsedAsTyped) {
    // %s, %d and %% would change under printf-style formatting; the prompt and the created file
    // must keep them exactly as typed.
    const std::string target = dir / "100% %s %d%%.uti";
    const Outcome outcome = Install(target);
    // The install must succeed here, with no exception raised.
    EXPECT_FALSE(outcome.raised.any) << outcome.raised.message;
    ASSERT_EQ(outcome.boxes.size(), 1u);
    EXPECT_EQ(outcome.boxes[0].message, Prompt(target));
    EXPECT_TRUE(ReadBytes(target) == shipped);
}

} // namespace
