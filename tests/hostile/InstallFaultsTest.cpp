// Real faults under the install action: a drive that fills up during the
// write, a read-only target, source and target held by another process with
// and without sharing, the source deleted or shortened and the target's
// folder removed while the confirmation box is open. Each ends as the failure
// table of the installer window says, and leaves on disk what it allows.

#include "Unit2.h"
#include "hostile/HostileSupport.h"
#include "runtime/Paths.h"
#include "support/FileFixture.h"
#include "support/Program.h"
#include "ui/Application.h"
#include "ui/ErrorBox.h"
#include "ui/MessageBoxes.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>

using namespace qdtest;

namespace {

// The code the system gives for the action's open of the source, made now.
DWORD SystemOpenCode(const std::string& path) {
    const HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError();
    CloseHandle(h);
    return 0;
}

class HostileInstallFaults : public ::testing::Test {
  protected:
    void SetUp() override {
        shipped = ReadBytes(ShippedCopy());
        RemoveDirectoryA(InstallSource().c_str()); // left by a case that made it a folder
        WriteBytes(InstallSource(), shipped);
    }
    void TearDown() override {
        RemoveDirectoryA(InstallSource().c_str());
        WriteBytes(InstallSource(), shipped);
    }

    struct Outcome {
        Raised raised;
        std::vector<BoxSeen> boxes;
        Changes changes;
    };
    // Runs Install; `whileAsked` runs while the confirmation box is open. The
    // outcome goes to the report under the case's label.
    Outcome Install(const std::string& label, const std::string& target,
                    std::function<void()> whileAsked = {}, std::vector<Watched> alsoWatch = {}) {
        auto watched = PlacesToWatch(tree.places().tree);
        watched.insert(watched.end(), alsoWatch.begin(), alsoWatch.end());
        const Snapshot before = TakeSnapshot(watched);
        BoxAnswerer answer(BoxReply::Button, "OK", std::move(whileAsked));
        Outcome o;
        o.raised = RunInstall(target);
        o.boxes = answer.Finish();
        o.changes = Compare(before, TakeSnapshot(watched));
        Note(label + ": outcome",
             o.raised.any ? Shorten(o.raised.Describe(), 160) : "copied, nothing raised");
        return o;
    }

    std::string Target(const std::string& name = "a_antipoison.uti") const {
        return tree.places().override + "\\" + name;
    }

    ProgramUnderTest program{Shown::Installer};
    CaseTree tree{InstallSource(), InstallSourceAsBuilt()};
    std::vector<char> shipped;
};

// ------------------------------------------------------------- disk full

TEST_F(HostileInstallFaults, ADriveThatFillsUpLeavesAPartialTargetAndTheWriteError) {
    QD_HOSTILE_FULL_DRIVE(drive);
    const std::string root = drive + "\\";
    const std::uint64_t free = FreeRoom(root);
    ASSERT_GT(free, 0u) << drive << " has no free room to fill";
    ASSERT_LT(free, 16u << 20) << drive << " is not a small drive";
    struct Case {
        const char* what;
        bool fullBeforehand;
    } cases[] = {{"fills during the write", false}, {"full before the write", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string filler = root + "filler.bin";
        if (c.fullBeforehand) {
            // Whatever fits, in pieces, until the drive takes no more.
            const HANDLE h = CreateFileA(filler.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(h, INVALID_HANDLE_VALUE);
            const std::vector<char> piece(4096, 'f');
            DWORD put = 0;
            while (WriteFile(h, piece.data(), static_cast<DWORD>(piece.size()), &put, nullptr) &&
                   put == piece.size()) {
            }
            CloseHandle(h);
        }
        const std::uint64_t room = FreeRoom(root);
        // The source is larger than the room: 256 KiB more.
        const std::vector<char> source = Pattern(static_cast<std::size_t>(free) + (256u << 10), 77);
        WriteBytes(InstallSource(), source);
        const std::string target = root + "a_antipoison.uti";

        const Outcome o = Install(c.what, target, {}, {{root, true}});
        EXPECT_EQ(o.raised.className, "EWriteError") << o.raised.Describe();
        EXPECT_EQ(o.raised.message, "Stream write error");
        // A partial target, holding the source's first bytes; both files closed.
        const std::vector<char> left = ReadBytes(target);
        EXPECT_LT(left.size(), source.size());
        EXPECT_LE(left.size(), room);
        EXPECT_TRUE(std::equal(left.begin(), left.end(), source.begin()))
            << "the partial target is not the source's beginning";
        EXPECT_TRUE(NobodyHolds(target)) << "the target is still open";
        EXPECT_TRUE(NobodyHolds(InstallSource())) << "the source is still open";
        EXPECT_TRUE(ReadBytes(InstallSource()) == source) << "the source changed";
        EXPECT_EQ(o.changes.added, std::vector<std::wstring>{SnapshotKey(target)})
            << o.changes.Describe();
        EXPECT_TRUE(o.changes.removed.empty()) << o.changes.Describe();
        Note(std::string(c.what) + ": left", "a partial target of " + std::to_string(left.size()) +
                                                 " of " + std::to_string(source.size()) +
                                                 " bytes (free room " + std::to_string(room) +
                                                 "); source unchanged; both closed");
        ASSERT_TRUE(DeleteFileA(target.c_str()));
        DeleteFileA(filler.c_str());
    }
    // The drive has its room back, and an install that fits works there.
    WriteBytes(InstallSource(), shipped);
    const Outcome again = Install("room again", root + "a_antipoison.uti");
    EXPECT_FALSE(again.raised.any) << again.raised.Describe();
    EXPECT_TRUE(ReadBytes(root + "a_antipoison.uti") == shipped);
    DeleteFileA((root + "a_antipoison.uti").c_str());
    Note("free room", std::to_string(free) + " bytes on " + drive);
}

// ------------------------------------------------------------ read-only

TEST_F(HostileInstallFaults, AReadOnlyTargetIsNotReplaced) {
    const std::string target = Target();
    const std::vector<char> kept = Pattern(3000, 5);
    WriteBytes(target, kept);
    if (!MakeReadOnlyAndCheck(target)) {
        if (PermissionsRequired())
            FAIL() << "the system lets this user write a read-only file (QD_REQUIRE_PERMISSIONS=1)";
        QD_HOSTILE_SKIP("the system lets this user write a read-only file; " + ReadOnlyRemedy());
    }
    const Outcome o = Install("read-only target", target);
    EXPECT_EQ(o.raised.className, "EFCreateError");
    EXPECT_EQ(o.raised.message, CreateErrorText(target, SystemCreateCode(target, InstallSource())));
    EXPECT_TRUE(o.changes.None()) << o.changes.Describe();
    EXPECT_TRUE(ReadBytes(target) == kept);
    Note("read-only target: left", "the read-only target unchanged, the source unchanged");
}

// ------------------------------------------------------------ held files

TEST_F(HostileInstallFaults, FilesHeldByAnotherProcess) {
    struct Case {
        const char* what;
        bool source; // held: the source, or else an existing target
        DWORD access, share;
        const char* kind; // what the action raises; "" for a copy
    } cases[] = {
        {"source held for writing, shared with nobody", true, GENERIC_READ | GENERIC_WRITE, 0,
         "EFOpenError"},
        {"source held for writing, shared for reading and writing", true,
         GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, "EFOpenError"},
        {"source held for reading, shared for reading", true, GENERIC_READ, FILE_SHARE_READ, ""},
        {"target held, shared with nobody", false, GENERIC_READ | GENERIC_WRITE, 0,
         "EFCreateError"},
        {"target held, shared for everything", false, GENERIC_READ | GENERIC_WRITE,
         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, "EFCreateError"},
        {"target held for reading, shared for reading", false, GENERIC_READ, FILE_SHARE_READ,
         "EFCreateError"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = Target("held-" + std::to_string(++n) + ".uti");
        const std::vector<char> kept = Pattern(3000, 40 + n);
        if (!c.source)
            WriteBytes(target, kept);
        std::string expected;
        Outcome o;
        {
            HeldByAnotherProcess holder(c.source ? InstallSource() : target, c.access, c.share);
            ASSERT_TRUE(holder.Holding());
            o = Install(c.what, target);
            // The system's own answer while the other process still holds it.
            if (c.source)
                expected = OpenErrorText(InstallSourceAsBuilt(), SystemOpenCode(InstallSource()));
            else
                expected = CreateErrorText(target, SystemCreateCode(target, InstallSource()));
        }
        EXPECT_TRUE(ReadBytes(InstallSource()) == shipped) << "the source changed";
        if (*c.kind == '\0') {
            EXPECT_FALSE(o.raised.any) << o.raised.Describe();
            EXPECT_TRUE(ReadBytes(target) == shipped);
            EXPECT_EQ(o.changes.added, std::vector<std::wstring>{SnapshotKey(target)})
                << o.changes.Describe();
            Note(std::string(c.what) + ": left", "a whole copy; the source unchanged");
            continue;
        }
        EXPECT_EQ(o.raised.className, c.kind);
        EXPECT_EQ(o.raised.message, expected);
        EXPECT_TRUE(o.changes.None()) << o.changes.Describe();
        if (c.source) {
            EXPECT_FALSE(PathExists(target)) << "a target was created";
        } else {
            EXPECT_TRUE(ReadBytes(target) == kept) << "the held target changed";
        }
        Note(std::string(c.what) + ": left",
             std::string(c.source ? "no target; " : "the target unchanged; ") +
                 "the source unchanged");
    }
}

// ------------------------------------------- changes while the box is open

TEST_F(HostileInstallFaults, TheSourceChangesWhileTheConfirmationIsOpen) {
    const std::vector<char> shorter(shipped.begin(), shipped.begin() + shipped.size() / 3);
    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<char> copied; // what the target must hold after a copy
        const char* kind;         // "" for a copy
    } cases[] = {
        {"deleted", [] { DeleteFileA(InstallSource().c_str()); }, {}, "EFOpenError"},
        {"shortened", [&] { WriteBytes(InstallSource(), shorter); }, shorter, ""},
        {"emptied", [] { WriteBytes(InstallSource(), {}); }, {}, ""},
        {"replaced by a folder",
         [] {
             DeleteFileA(InstallSource().c_str());
             CreateDirectoryA(InstallSource().c_str(), nullptr);
         },
         {},
         "EFOpenError"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveDirectoryA(InstallSource().c_str());
        WriteBytes(InstallSource(), shipped);
        const std::string target = Target("changed-" + std::to_string(++n) + ".uti");
        const std::string label = std::string("source ") + c.what;
        const Outcome o = Install(label, target, c.change);
        ASSERT_EQ(o.boxes.size(), 1u);
        EXPECT_EQ(o.boxes[0].message, Prompt(target));
        if (*c.kind == '\0') {
            EXPECT_FALSE(o.raised.any) << o.raised.Describe();
            EXPECT_TRUE(ReadBytes(target) == c.copied)
                << "the target is not what the source held when it was opened";
            Note(label + ": left", "a copy of the source as it was when opened (" +
                                       std::to_string(c.copied.size()) + " bytes)");
        } else {
            EXPECT_EQ(o.raised.className, c.kind);
            EXPECT_EQ(o.raised.message,
                      OpenErrorText(InstallSourceAsBuilt(), SystemOpenCode(InstallSource())));
            EXPECT_FALSE(PathExists(target)) << "a target was created";
            Note(label + ": left", "no target; nothing else changed");
        }
    }
}

TEST_F(HostileInstallFaults, TheTargetsFolderIsRemovedWhileTheConfirmationIsOpen) {
    const std::string folder = tree.places().tree + "\\gone";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    const std::string target = folder + "\\a_antipoison.uti";
    const Outcome o = Install("folder removed", target, [&] { RemoveDirectoryA(folder.c_str()); });
    ASSERT_EQ(o.boxes.size(), 1u);
    EXPECT_EQ(o.raised.className, "EFCreateError");
    EXPECT_EQ(o.raised.message, CreateErrorText(target, SystemCreateCode(target, InstallSource())));
    EXPECT_FALSE(PathExists(folder)) << "the folder was made again";
    EXPECT_EQ(o.changes.removed, std::vector<std::wstring>{SnapshotKey(folder)})
        << o.changes.Describe();
    EXPECT_TRUE(o.changes.added.empty() && o.changes.changed.empty()) << o.changes.Describe();
    EXPECT_TRUE(ReadBytes(InstallSource()) == shipped);
    Note("folder removed: left", "no target, no folder made; the source unchanged");
}

// ---------------------------------------------- as far as the error box

// A real click: the failure leaves the handler and the message loop shows it
// in the application's error box, with the path as typed.
TEST_F(HostileInstallFaults, ARealClickShowsTheFailureInTheErrorBoxAsTyped) {
    const std::string percent = tree.places().tree + "\\%s%d%n\\a_antipoison.uti";
    const std::string longest =
        tree.places().override + "\\" + std::string(33000 - tree.places().override.size() - 1, 'x');
    const std::pair<const char*, std::string> cases[] = {
        {"an empty target", std::string()},
        {"format signs in a missing folder", percent},
        {"a target of 33,000 characters", longest},
    };
    for (const auto& [what, target] : cases) {
        SCOPED_TRACE(what);
        const auto [prompts, shown] = ClickInstall(target);
        ASSERT_EQ(prompts.size(), 1u);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].caption, Application->Title());
        EXPECT_TRUE(IsWindowEnabled(Form2->Handle())) << "the window does not take input again";
        const std::string text =
            ErrorBoxText(CreateErrorText(target, SystemCreateCode(target, InstallSource())));
        // A text longer than a window of this system keeps is far too tall
        // for the screen: both boxes show its start and its end.
        if (WindowTextHeld(text) == text.size()) {
            EXPECT_EQ(TextDiff(prompts[0].message, Prompt(target)), "");
            EXPECT_EQ(TextDiff(shown[0].message, text), "");
            Note(std::string(what) + ": error box", Shorten(shown[0].message, 160));
        } else {
            EXPECT_EQ(MiddleLeftOut(prompts[0].message, Prompt(target)), "");
            EXPECT_EQ(MiddleLeftOut(shown[0].message, text), "");
            Note(std::string(what) + ": error box", "shown with the middle of the path left out, " +
                                                        std::to_string(shown[0].message.size()) +
                                                        " of its " + std::to_string(text.size()) +
                                                        " characters");
        }
    }
}

} // namespace
