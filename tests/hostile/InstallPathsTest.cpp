// The install action with hostile target paths, through the real handler and
// the real confirmation box (answered "OK" by pressing it). Each case ends in
// a copy at exactly the intended place or in the create error with the text
// the system's own answer gives; the source never changes and nothing appears
// anywhere else.

#include "Unit2.h"
#include "hostile/HostilePaths.h"
#include "hostile/HostileSupport.h"
#include "runtime/Paths.h"
#include "support/FileFixture.h"
#include "support/Host.h"
#include "support/Program.h"
#include "ui/Edit.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>

using namespace qdtest;

namespace {

class HostileInstallPath : public ::testing::TestWithParam<PathCase> {
  protected:
    void SetUp() override {
        shipped = ReadBytes(ShippedCopy());
        WriteBytes(InstallSource(), shipped);
    }
    ProgramUnderTest program{Shown::Installer};
    std::vector<char> shipped;
};

// The copy's one new entry is the file at `lands` (or, when the case cannot
// say where the file system puts it, the file the typed path opens), and it
// holds the source.
void ExpectOneCopy(const Changes& changes, const std::string& typed, const std::string& lands,
                   const std::vector<char>& source) {
    EXPECT_TRUE(changes.removed.empty() && changes.changed.empty()) << changes.Describe();
    ASSERT_EQ(changes.added.size(), 1u) << changes.Describe();
    if (!lands.empty()) {
        EXPECT_EQ(changes.added[0], SnapshotKey(lands))
            << "the copy landed elsewhere: " << changes.Describe();
        const auto bytes = ReadLong(lands);
        ASSERT_TRUE(bytes.has_value());
        EXPECT_TRUE(*bytes == source) << "the copy has " << bytes->size() << " bytes";
    } else {
        EXPECT_NE(IdentityOf(typed), 0u);
        EXPECT_EQ(IdentityOf(typed), IdentityOf(Narrow(changes.added[0])))
            << "the new file is not the one the path names";
        EXPECT_TRUE(ReadBytes(typed) == source);
    }
}

TEST_P(HostileInstallPath, EndsInACopyThereOrTheCreateError) {
    const PathCase& c = GetParam();
    const PreparedCase ready(c, InstallSource(), InstallSourceAsBuilt());
    const Places& p = ready.p;
    const std::string& typed = ready.typed;
    const std::string& lands = ready.lands;
    Note("expect", ExpectName(c.expect));
    const Expect expect = ForThisSystem(c.expect, typed);
    if (expect == Expect::Device && OpensAWritableDeviceOtherThanNull(typed))
        QD_HOSTILE_SKIP(typed +
                        " opens a real device here (a serial or printer port) that the "
                        "test will not write to; " +
                        RealDeviceRemedy());

    const auto watched = PlacesToWatch(p.tree);
    const Snapshot before = TakeSnapshot(watched);
    // Where the box lies while it is open: a prompt must fit on the screen.
    RECT boxRect{};
    const DWORD thread = GetCurrentThreadId();
    BoxAnswerer answer(BoxReply::Button, "OK",
                       [&] { GetWindowRect(FindOpenBox(thread), &boxRect); });
    const auto began = std::chrono::steady_clock::now();
    const Raised raised = RunInstall(typed);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - began)
                          .count();
    const auto boxes = answer.Finish();
    const Changes changes = Compare(before, TakeSnapshot(watched));

    // Asked once, with the path as typed; the field keeps it as typed.
    ASSERT_EQ(boxes.size(), 1u);
    const std::string prompt = Prompt(typed);
    if (WindowTextHeld(prompt) == prompt.size()) {
        EXPECT_EQ(TextDiff(boxes[0].message, prompt), "");
    } else {
        // Beyond what a window of this system keeps (and far taller than the
        // screen): the box shows the start of the prompt and its end, the
        // middle of the path left out.
        EXPECT_EQ(MiddleLeftOut(boxes[0].message, prompt), "");
        Note("prompt", "shown with the middle of the path left out, " +
                           std::to_string(boxes[0].message.size()) + " of its " +
                           std::to_string(prompt.size()) + " characters");
    }
    EXPECT_FALSE(boxes[0].replyIgnored);
    // Long paths have no blanks to break at: the text must still wrap within
    // the screen, or the start and the end of the prompt cannot be read.
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    EXPECT_GE(boxRect.left, 0) << "the box is " << boxRect.right - boxRect.left
                               << " pixels wide on a screen of " << screenWidth;
    EXPECT_LE(boxRect.right, screenWidth);
    EXPECT_EQ(TextDiff(Form2->Edit1->Text(), typed), "");
    EXPECT_TRUE(ReadBytes(InstallSource()) == shipped) << "the source changed";

    Note("outcome", raised.any ? Shorten(raised.Describe(), 160) : "copied, nothing raised");
    Note("left", LeftOnDisk(changes, lands.empty() ? typed : lands, shipped));
    Note("ms", std::to_string(took));

    auto expectCreateError = [&] {
        EXPECT_EQ(raised.className, "EFCreateError") << raised.Describe();
        EXPECT_TRUE(changes.None()) << changes.Describe();
        // The system's own answer to the same call, made now, while the
        // source is held as the action holds it.
        const DWORD code = SystemCreateCode(typed, InstallSource());
        EXPECT_NE(code, 0u) << "the system takes the same create call now";
        EXPECT_EQ(TextDiff(raised.message, CreateErrorText(typed, code)), "");
    };
    switch (expect) {
    case Expect::Copy:
        EXPECT_FALSE(raised.any) << raised.Describe();
        ExpectOneCopy(changes, typed, lands, shipped);
        break;
    case Expect::Refused:
    case Expect::SameFile:
        expectCreateError();
        break;
    case Expect::Device:
        if (raised.any) {
            expectCreateError();
        } else {
            // Taken by the device: nothing lands anywhere.
            EXPECT_TRUE(changes.None()) << changes.Describe();
            const HANDLE h =
                CreateFileA(typed.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(h, INVALID_HANDLE_VALUE);
            EXPECT_EQ(GetFileType(h), static_cast<DWORD>(FILE_TYPE_CHAR));
            CloseHandle(h);
        }
        break;
    case Expect::SystemDecides:
        if (raised.any)
            expectCreateError();
        else
            ExpectOneCopy(changes, typed, lands, shipped);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Hostile, HostileInstallPath, ::testing::ValuesIn(HostilePaths()),
                         PathCaseName());

} // namespace
