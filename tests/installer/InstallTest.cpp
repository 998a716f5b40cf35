// The Install action on real files, its confirmation box answered by
// pressing its buttons: the copy, byte for byte, and what each other answer
// leaves; two installs in a row; a failure of a real click ending in the
// application's error box; and the unbound handler, which runs the copy
// component.

#include "Copyfile.h"
#include "Unit2.h"
#include "installer/InstallerFixture.h"
#include "support/BoxAnswer.h"
#include "support/FileFixture.h"
#include "support/Program.h"
#include "support/Raised.h"
#include "support/Staged.h"
#include "ui/Application.h"
#include "ui/Edit.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

using namespace qdtest;

namespace {

// ----------------------------------------------------------------- Install

TEST_F(InstallerTest, InstallCopiesTheDataFileByteForByte) {
    struct Case {
        const char* what;
        std::size_t size; // ignored for the shipped file
        bool shippedFile;
        std::size_t existingTarget; // bytes already at the target, 0: none
    };
    const Case cases[] = {
        {"the shipped file", 0, true, 0},
        {"empty", 0, false, 0},
        {"one byte short of the buffer", 61439, false, 0},
        {"exactly the buffer", 61440, false, 0},
        {"one byte over the buffer", 61441, false, 0},
        {"a few MB, replacing a longer file", 3 * 1024 * 1024 + 7, false, 4 * 1024 * 1024},
        {"replacing a shorter file", 70000, false, 10},
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<char> source = c.shippedFile ? shipped : Pattern(c.size, ++seed);
        WriteBytes(InstallSource(), source);
        const std::string target = dir / ("target-" + std::to_string(seed) + ".uti");
        if (c.existingTarget)
            WriteBytes(target, Pattern(c.existingTarget, 1000 + seed));

        const Outcome outcome = Install(target);
        EXPECT_FALSE(outcome.raised.any) << outcome.raised.message;
        ASSERT_EQ(outcome.boxes.size(), 1u) << "one prompt, and nothing on success";
        const BoxSeen& box = outcome.boxes[0];
        EXPECT_EQ(box.message, Prompt(target));
        EXPECT_EQ(box.caption, Application->Title());
        EXPECT_EQ(box.buttons, (std::vector<std::string>{"OK", "Cancel"}));
        EXPECT_EQ(box.icon, nullptr);
        ASSERT_TRUE(PathExists(target));
        EXPECT_TRUE(ReadBytes(target) == source) << "size " << SizeOf(target);
        EXPECT_TRUE(ReadBytes(InstallSource()) == source) << "the source was changed";
        EXPECT_EQ(Form2->Edit1->Text(), target);
    }
}

TEST_F(InstallerTest, AnswersOtherThanOkOpenAndCreateNothing) {
    // With the source gone, opening it would fail: no failure shows it was not opened.
    ASSERT_TRUE(DeleteFileA(InstallSource().c_str()));
    const std::string existing = dir / "existing.uti";
    const std::vector<char> kept = Pattern(5000, 9);
    WriteBytes(existing, kept);
    const std::string absent = dir / "absent.uti";
    const struct {
        const char* what;
        BoxReply reply;
        const char* button;
    } answers[] = {
        {"Cancel", BoxReply::Button, "Cancel"},
        {"Esc", BoxReply::Escape, ""},
        {"the close box", BoxReply::CloseBox, ""},
    };
    for (const auto& a : answers) {
        SCOPED_TRACE(a.what);
        for (const std::string& target : {existing, absent}) {
            const Outcome outcome = Install(target, a.reply, a.button);
            EXPECT_FALSE(outcome.raised.any) << outcome.raised.message;
            ASSERT_EQ(outcome.boxes.size(), 1u);
            EXPECT_FALSE(outcome.boxes[0].replyIgnored);
        }
        EXPECT_TRUE(ReadBytes(existing) == kept);
        EXPECT_FALSE(PathExists(absent));
    }
}

TEST_F(InstallerTest, TwoInstallsInARowAskTwiceAndTheSecondReplacesTheFirst) {
    const std::string target = dir / "twice.uti";
    WriteBytes(InstallSource(), Pattern(100000, 21));
    const Outcome first = Install(target);
    const std::vector<char> second = Pattern(4321, 22);
    WriteBytes(InstallSource(), second);
    const Outcome again = Install(target);
    EXPECT_FALSE(first.raised.any || again.raised.any);
    EXPECT_EQ(first.boxes.size(), 1u);
    EXPECT_EQ(again.boxes.size(), 1u);
    EXPECT_TRUE(ReadBytes(target) == second);
}

// A click on the real button: the failure leaves the handler and the window
// procedure hands it to the application's error box, the system's own.
TEST_F(InstallerTest, AFailureOfAClickOnInstallEndsInTheApplicationsErrorBox) {
    ASSERT_TRUE(DeleteFileA(InstallSource().c_str()));
    Form2->Show();
    const auto [prompts, shown] = ClickInstall(dir / "target.uti");
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].message, Prompt(dir / "target.uti"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, Application->Title());
    EXPECT_EQ(shown[0].message, OpenErrorText(InstallSourceAsBuilt(), ERROR_FILE_NOT_FOUND) + ".");
    EXPECT_EQ(shown[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(shown[0].icon, LoadIcon(nullptr, IDI_ERROR));
    EXPECT_FALSE(PathExists(dir / "target.uti"));
    // The window goes on as before.
    EXPECT_TRUE(IsWindowEnabled(Form2->Handle()));
    EXPECT_EQ(Form2->Edit1->Text(), dir / "target.uti");
}

// -------------------------------------------------------- unbound handler

TEST_F(InstallerTest, TheUnboundHandlerRunsTheComponentThenShowsItsBox) {
    // The component's origin is relative to the current folder.
    CurrentFolder here(StagedFolder());
    const std::string destination = dir / "copied.uti";
    Form2->copyFile1->Fdestination = destination;
    BoxAnswerer answer(BoxReply::Button, "OK");
    const Raised raised = RaisedBy([] { Form2->Button2Click(nullptr); });
    const auto boxes = answer.Finish();
    EXPECT_FALSE(raised.any) << raised.message;
    EXPECT_EQ(Form2->copyFile1->ErrorCode, 0);
    EXPECT_TRUE(ReadBytes(destination) == shipped);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].message, "If this is the only message, then you have done gr8!");
    EXPECT_EQ(boxes[0].caption, Application->Title());
    EXPECT_EQ(boxes[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(boxes[0].icon, nullptr);
}

TEST_F(InstallerTest, AFailureThatEscapesTheComponentSkipsTheBox) {
    CurrentFolder here(StagedFolder());
    Form2->copyFile1->Fdestination = dir / "no such folder\\copied.uti";
    BoxAnswerer answer(BoxReply::Button, "OK");
    const Raised raised = RaisedBy([] { Form2->Button2Click(nullptr); });
    EXPECT_TRUE(raised.any);
    EXPECT_EQ(raised.className, "EInOutError");
    EXPECT_TRUE(answer.Finish().empty());
}

} // namespace
