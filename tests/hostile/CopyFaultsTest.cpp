// Real faults under the copy component's Execute: a drive that fills up, a
// read-only origin or destination, origin and destination held by another
// process with and without sharing, the origin deleted or shortened and the
// destination's folder removed while the replace prompt is open, and the
// origin shortened in the middle of the copy. Checked: the outcome code, the
// failure raised, and what is left on disk.

#include "Copyfile.h"

#include "hostile/HostileSupport.h"
#include "runtime/FileIO.h"
#include "support/FileFixture.h"
#include "support/Raised.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>

using namespace qdtest;

namespace {

struct Result : Executed {
    Changes changes;
};

class HostileCopyFaults : public ::testing::Test {
  protected:
    void SetUp() override {
        IOResult();
        copy = new TcopyFile(&owner);
        origin = tree.places().tree + "\\origin.bin";
        destination = tree.places().override + "\\destination.bin";
        copy->Forigin = origin;
        copy->Fdestination = destination;
    }
    void TearDown() override { EXPECT_EQ(IOResult(), 0) << "an I/O code was left pending"; }

    // Runs Execute; with Warning on, `whileAsked` runs while the replace
    // prompt is open, which is then answered Yes. The outcome goes to the
    // report under the case's label.
    Result Run(const std::string& label, std::function<void()> whileAsked = {},
               std::vector<Watched> alsoWatch = {}) {
        auto watched = PlacesToWatch(tree.places().tree);
        watched.insert(watched.end(), alsoWatch.begin(), alsoWatch.end());
        const Snapshot before = TakeSnapshot(watched);
        Result r;
        BoxAnswerer answer(BoxReply::Button, "&Yes", std::move(whileAsked));
        r.raised = RaisedBy([&] { copy->Execute(); });
        r.boxes = answer.Finish();
        r.errorCode = copy->ErrorCode;
        r.changes = Compare(before, TakeSnapshot(watched));
        Note(label + ": outcome", r.Describe());
        return r;
    }

    CaseTree tree{"", ""};
    TComponent owner{nullptr};
    TcopyFile* copy = nullptr;
    std::string origin, destination;
};

// ------------------------------------------------------------- disk full

TEST_F(HostileCopyFaults, ADriveThatFillsUpRecordsTheFailedWritesAndGoesOn) {
    QD_HOSTILE_FULL_DRIVE(drive);
    const std::string root = drive + "\\";
    const std::uint64_t free = FreeRoom(root);
    ASSERT_GT(free, 0u);
    ASSERT_LT(free, 16u << 20) << drive << " is not a small drive";
    // Five blocks more than the room: the writes after the room is gone fail.
    const std::vector<char> bytes = Pattern(static_cast<std::size_t>(free) + 5 * 64000, 78);
    WriteBytes(origin, bytes);
    copy->Fdestination = root + "destination.bin";
    copy->Warning = false;

    const Result r = Run("drive fills up", {}, {{root, true}});
    // The code of the last failing write: the system's for a full drive
    // (the write that took part of its block recorded 101 before it).
    const HANDLE probe = CreateFileA(copy->Fdestination.c_str(), GENERIC_WRITE, 0, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(probe, INVALID_HANDLE_VALUE);
    SetFilePointer(probe, 0, nullptr, FILE_END);
    DWORD put = 0;
    const std::vector<char> more(64000, 'm');
    const BOOL took = WriteFile(probe, more.data(), static_cast<DWORD>(more.size()), &put, nullptr);
    const DWORD systemCode = took ? 0 : GetLastError();
    SetFilePointer(probe, 0, nullptr, FILE_BEGIN);
    CloseHandle(probe);
    ASSERT_FALSE(took) << "the full drive took another block";
    EXPECT_EQ(r.errorCode, static_cast<int>(systemCode)) << r.Describe();
    EXPECT_FALSE(r.raised.any) << "both files opened, so closing raises nothing: "
                               << r.raised.Describe();

    const std::vector<char> left = ReadBytes(copy->Fdestination);
    EXPECT_LT(left.size(), bytes.size());
    EXPECT_TRUE(std::equal(left.begin(), left.end(), bytes.begin()))
        << "the partial destination is not the origin's beginning";
    EXPECT_TRUE(ReadBytes(origin) == bytes) << "the origin changed";
    EXPECT_TRUE(NobodyHolds(origin) && NobodyHolds(copy->Fdestination)) << "a file is still open";
    EXPECT_EQ(r.changes.added, std::vector<std::wstring>{SnapshotKey(copy->Fdestination)})
        << r.changes.Describe();
    Note("drive fills up: left", "a partial destination of " + std::to_string(left.size()) +
                                     " of " + std::to_string(bytes.size()) +
                                     " bytes; the origin unchanged; both closed");
    Note("free room", std::to_string(free) + " bytes on " + drive);
    DeleteFileA(copy->Fdestination.c_str());
}

// ------------------------------------------------------------ read-only

TEST_F(HostileCopyFaults, ReadOnlyFiles) {
    struct Case {
        const char* what;
        bool originReadOnly;
    } cases[] = {{"a read-only origin", true}, {"a read-only destination", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<char> bytes = Pattern(70000, 11), kept = Pattern(3000, 12);
        SetFileAttributesA(origin.c_str(), FILE_ATTRIBUTE_NORMAL);
        SetFileAttributesA(destination.c_str(), FILE_ATTRIBUTE_NORMAL);
        WriteBytes(origin, bytes);
        WriteBytes(destination, kept);
        if (!MakeReadOnlyAndCheck(c.originReadOnly ? origin : destination)) {
            if (PermissionsRequired())
                FAIL() << "the system lets this user write a read-only file "
                          "(QD_REQUIRE_PERMISSIONS=1)";
            QD_HOSTILE_SKIP("the system lets this user write a read-only file; " +
                            ReadOnlyRemedy());
        }
        copy->Warning = false;
        const Result r = Run(c.what);
        EXPECT_EQ(r.errorCode, 103) << r.Describe();
        EXPECT_EQ(r.raised.Describe(), "EInOutError: I/O error 103");
        EXPECT_TRUE(ReadBytes(origin) == bytes) << "the origin changed";
        EXPECT_TRUE(ReadBytes(destination) == kept) << "the destination was lost";
        EXPECT_TRUE(r.changes.None()) << r.changes.Describe();
        Note(std::string(c.what) + ": left", "origin and destination unchanged");
    }
}

// ------------------------------------------------------------ held files

TEST_F(HostileCopyFaults, FilesHeldByAnotherProcess) {
    struct Case {
        const char* what;
        bool holdOrigin;
        DWORD access, share;
        bool copies; // else 103 and the I/O failure, nothing changed
    } cases[] = {
        {"origin held, shared with nobody", true, GENERIC_READ | GENERIC_WRITE, 0, false},
        {"origin held, shared for reading and writing", true, GENERIC_READ | GENERIC_WRITE,
         FILE_SHARE_READ | FILE_SHARE_WRITE, true},
        {"destination held, shared with nobody", false, GENERIC_READ | GENERIC_WRITE, 0, false},
        {"destination held, shared for reading and writing", false, GENERIC_READ | GENERIC_WRITE,
         FILE_SHARE_READ | FILE_SHARE_WRITE, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<char> bytes = Pattern(70000, 20 + ++n), kept = Pattern(3000, 30 + n);
        WriteBytes(origin, bytes);
        WriteBytes(destination, kept);
        copy->Warning = false;
        Result r;
        {
            HeldByAnotherProcess holder(c.holdOrigin ? origin : destination, c.access, c.share);
            ASSERT_TRUE(holder.Holding());
            r = Run(c.what);
        }
        EXPECT_TRUE(ReadBytes(origin) == bytes) << "the origin changed";
        if (c.copies) {
            EXPECT_EQ(r.errorCode, 0) << r.Describe();
            EXPECT_FALSE(r.raised.any) << r.raised.Describe();
            EXPECT_TRUE(ReadBytes(destination) == bytes);
            Note(std::string(c.what) + ": left", "a whole copy; the origin unchanged");
        } else {
            EXPECT_EQ(r.errorCode, 103) << r.Describe();
            EXPECT_EQ(r.raised.Describe(), "EInOutError: I/O error 103");
            EXPECT_TRUE(ReadBytes(destination) == kept) << "the destination was lost";
            EXPECT_TRUE(r.changes.None()) << r.changes.Describe();
            Note(std::string(c.what) + ": left", "origin and destination unchanged");
        }
    }
}

// ----------------------------------------- changes while the prompt is open

TEST_F(HostileCopyFaults, TheOriginChangesWhileThePromptIsOpen) {
    const std::vector<char> bytes = Pattern(130000, 50);
    const std::vector<char> shorter(bytes.begin(), bytes.begin() + 64001);
    struct Case {
        const char* what;
        std::function<void()> change;
        int errorCode;
        bool raised;
        std::vector<char> destinationAfter;
    } cases[] = {
        // The origin is gone when it is opened: nothing to copy, and the
        // destination stays as it was.
        {"deleted", [&] { DeleteFileA(origin.c_str()); }, 103, true, {}},
        {"shortened", [&] { WriteBytes(origin, shorter); }, 0, false, shorter},
        {"emptied", [&] { WriteBytes(origin, {}); }, 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<char> kept = Pattern(3000, 51);
        WriteBytes(origin, bytes);
        WriteBytes(destination, kept);
        copy->Warning = true;
        const std::string label = std::string("origin ") + c.what;
        const Result r = Run(label, c.change);
        ASSERT_EQ(r.boxes.size(), 1u);
        EXPECT_EQ(r.boxes[0].message, "Replace existing file " + destination + " ?");
        EXPECT_EQ(r.errorCode, c.errorCode) << r.Describe();
        EXPECT_EQ(r.raised.any, c.raised) << r.raised.Describe();
        if (c.raised) {
            EXPECT_EQ(r.raised.Describe(), "EInOutError: I/O error 103");
            EXPECT_TRUE(ReadBytes(destination) == kept) << "the destination was lost";
            Note(label + ": left", "the destination unchanged");
        } else {
            EXPECT_TRUE(ReadBytes(destination) == c.destinationAfter);
            Note(label + ": left", "a copy of the origin as it was when opened (" +
                                       std::to_string(c.destinationAfter.size()) + " bytes)");
        }
    }
}

TEST_F(HostileCopyFaults, TheDestinationsFolderIsRemovedWhileThePromptIsOpen) {
    const std::string folder = tree.places().tree + "\\gone";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    copy->Fdestination = folder + "\\destination.bin";
    const std::vector<char> bytes = Pattern(70000, 60);
    WriteBytes(origin, bytes);
    WriteBytes(copy->Fdestination, Pattern(100, 61));
    copy->Warning = true;
    const Result r = Run("folder removed", [&] {
        DeleteFileA(copy->Fdestination.c_str());
        RemoveDirectoryA(folder.c_str());
    });
    ASSERT_EQ(r.boxes.size(), 1u);
    EXPECT_EQ(r.errorCode, 103) << r.Describe();
    EXPECT_EQ(r.raised.Describe(), "EInOutError: I/O error 103");
    EXPECT_FALSE(PathExists(folder)) << "the folder was made again";
    EXPECT_TRUE(ReadBytes(origin) == bytes);
    Note("folder removed: left", "no destination, no folder made; the origin unchanged");
}

// The origin shrinks between two blocks (through the file layer's transfer
// observer, which runs just before each read reaches the system).
TEST_F(HostileCopyFaults, TheOriginShrinksDuringTheCopy) {
    const std::vector<char> bytes = Pattern(3 * 64000 + 500, 70);
    WriteBytes(origin, bytes);
    copy->Warning = false;
    struct Shrink {
        std::string path;
        int reads = 0;
        static void Hook(BlockTransfer kind, std::uint32_t, void* context) {
            auto& self = *static_cast<Shrink*>(context);
            if (kind != BlockTransfer::Read || ++self.reads != 2)
                return;
            // Cut the origin in the middle of the second block, for real.
            const HANDLE h =
                CreateFileA(self.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
            LARGE_INTEGER at;
            at.QuadPart = 64000 + 1000;
            SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
            SetEndOfFile(h);
            CloseHandle(h);
        }
    } shrink{origin};
    const BlockTransferObserver previous = SetBlockTransferObserver({&Shrink::Hook, &shrink});
    const Result r = Run("origin shrinks");
    SetBlockTransferObserver(previous);
    EXPECT_EQ(r.errorCode, 100) << r.Describe();
    EXPECT_FALSE(r.raised.any) << r.raised.Describe();
    // Every planned block was written; what the short reads did not fill is zeros.
    const std::vector<char> left = ReadBytes(destination);
    ASSERT_EQ(left.size(), bytes.size());
    EXPECT_TRUE(std::equal(left.begin(), left.begin() + 65000, bytes.begin()));
    EXPECT_TRUE(std::all_of(left.begin() + 65000, left.end(), [](char b) { return b == 0; }));
    EXPECT_EQ(SizeOf(origin), 65000);
    Note("origin shrinks: left", "a destination of the planned " + std::to_string(left.size()) +
                                     " bytes: the origin's first 65000, then zeros");
}

} // namespace
