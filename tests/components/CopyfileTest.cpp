// TcopyFile on real files in a temporary folder; its replace prompt is the
// real warning box, answered by pressing its buttons.

#include "Copyfile.h"

#include "runtime/FileIO.h"
#include "support/BoxAnswer.h"
#include "support/FileFixture.h"
#include "support/HeldByAnotherProcess.h"
#include "support/Raised.h"
#include "ui/Layout.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <optional>

using namespace qdtest;

namespace {

// Every block read and write that reaches the system, through the file
// layer's observer; `onRead` may act just before a given read.
struct Transfers {
    int reads = 0;
    int writes = 0;
    std::uint32_t largest = 0;
    std::function<void(int readNumber)> onRead;

    static void Hook(BlockTransfer kind, std::uint32_t count, void* context) {
        auto& self = *static_cast<Transfers*>(context);
        self.largest = std::max(self.largest, count);
        if (kind == BlockTransfer::Write) {
            ++self.writes;
            return;
        }
        ++self.reads;
        if (self.onRead)
            self.onRead(self.reads);
    }
};

class CopyFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        IOResult();
        previous_ = SetBlockTransferObserver({&Transfers::Hook, &transfers});
        copy = new TcopyFile(&owner);
        origin = dir / "origin.bin";
        destination = dir / "destination.bin";
        copy->Forigin = origin;
        copy->Fdestination = destination;
    }
    void TearDown() override {
        SetBlockTransferObserver(previous_);
        EXPECT_EQ(IOResult(), 0) << "Execute left an I/O code pending";
    }

    // Runs Execute with a box answerer in place, so that an unexpected prompt
    // is answered (and shows in `boxes`) instead of hanging the test.
    Raised Run(BoxReply reply = BoxReply::Button, const std::string& button = "&No") {
        BoxAnswerer answer(reply, button);
        const Raised raised = RaisedBy([this] { copy->Execute(); });
        boxes = answer.Finish();
        return raised;
    }

    static void ExpectIoError103(const Raised& raised) {
        EXPECT_TRUE(raised.any);
        EXPECT_EQ(raised.className, "EInOutError");
        EXPECT_EQ(raised.message, "I/O error 103");
        EXPECT_EQ(raised.ioCode, 103);
    }

    TempFolder dir;
    TComponent owner{nullptr};
    TcopyFile* copy = nullptr; // owned by `owner`
    std::string origin, destination;
    Transfers transfers;
    std::vector<BoxSeen> boxes;

  private:
    BlockTransferObserver previous_;
};

TEST_F(CopyFileTest, ANewComponentIsOwnedAsksAndHasNoOutcomeYet) {
    TComponent another(nullptr);
    auto* fresh = new TcopyFile(&another);
    ASSERT_EQ(another.ComponentCount(), 1u);
    EXPECT_EQ(another.Components(0), fresh);
    EXPECT_EQ(fresh->Owner(), &another);
    EXPECT_TRUE(fresh->Warning);
    EXPECT_EQ(fresh->ErrorCode, 0);
    EXPECT_EQ(fresh->Forigin, "");
    EXPECT_EQ(fresh->Fdestination, "");
    EXPECT_STREQ(fresh->ClassName(), "TcopyFile");
}

TEST_F(CopyFileTest, AnOriginThatIsNoFileAnswers2AndTouchesNothing) {
    const auto kept = Pattern(500, 7);
    WriteBytes(destination, kept);
    ASSERT_TRUE(CreateDirectoryA((dir / "folder").c_str(), nullptr));
    const std::vector<std::pair<const char*, std::string>> origins = {
        {"missing", dir / "missing.bin"},
        {"a folder", dir / "folder"},
        {"empty path", ""},
    };
    for (const auto& [what, path] : origins) {
        copy->Forigin = path;
        copy->ErrorCode = 77;
        const Raised raised = Run(BoxReply::Button, "&Yes");
        EXPECT_EQ(copy->ErrorCode, 2) << what;
        EXPECT_FALSE(raised.any) << what << ": " << raised.message;
        EXPECT_TRUE(boxes.empty()) << what << ": a prompt was shown";
        EXPECT_EQ(transfers.reads + transfers.writes, 0) << what;
        EXPECT_EQ(ReadBytes(destination), kept) << what;
    }
}

TEST_F(CopyFileTest, CopiesEverySizeInWholeBlocksAndOneRemainder) {
    struct Case {
        std::size_t size;
        int transfers;
    };
    for (const Case c :
         {Case{0, 0}, Case{63999, 1}, Case{64000, 1}, Case{64001, 2}, Case{128000, 2}}) {
        const auto bytes = Pattern(c.size, static_cast<unsigned>(c.size));
        WriteBytes(origin, bytes);
        DeleteFileA(destination.c_str());
        transfers = {};
        const Raised raised = Run();
        EXPECT_FALSE(raised.any) << c.size << ": " << raised.message;
        EXPECT_TRUE(boxes.empty()) << c.size << ": prompted for a missing destination";
        EXPECT_EQ(copy->ErrorCode, 0) << c.size;
        ASSERT_TRUE(PathExists(destination)) << c.size;
        EXPECT_EQ(ReadBytes(destination), bytes) << c.size;
        EXPECT_EQ(transfers.reads, c.transfers) << c.size;
        EXPECT_EQ(transfers.writes, c.transfers) << c.size;
        EXPECT_LE(transfers.largest, TcopyFile::kBlockSize) << c.size;
        EXPECT_TRUE(NobodyHolds(origin) && NobodyHolds(destination)) << c.size;
    }
}

TEST_F(CopyFileTest, WarningOffReplacesAnExistingDestinationWithoutAsking) {
    const auto bytes = Pattern(70000, 3);
    WriteBytes(origin, bytes);
    WriteBytes(destination, Pattern(200000, 4)); // longer: must end up cut to the copy
    copy->Warning = false;
    const Raised raised = Run();
    EXPECT_FALSE(raised.any) << raised.message;
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(copy->ErrorCode, 0);
    EXPECT_EQ(ReadBytes(destination), bytes);
}

TEST_F(CopyFileTest, ThePromptNamesTheDestinationAsGivenAndYesOrEnterReplaces) {
    ASSERT_TRUE(CreateDirectoryA((dir / "sub").c_str(), nullptr));
    CurrentFolder here(dir.Path());
    // A spelling that normalising would change shows as it is.
    copy->Fdestination = "sub\\..\\.\\destination.bin";
    const auto bytes = Pattern(1000, 5);
    WriteBytes(origin, bytes);
    for (const auto& [reply, button] :
         {std::pair{BoxReply::Button, "&Yes"}, std::pair{BoxReply::Enter, ""}}) {
        WriteBytes(destination, Pattern(10, 6));
        copy->ErrorCode = 77;
        const Raised raised = Run(reply, button);
        EXPECT_FALSE(raised.any) << raised.message;
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Warning");
        EXPECT_EQ(boxes[0].message, "Replace existing file sub\\..\\.\\destination.bin ?");
        EXPECT_EQ(boxes[0].buttons, (std::vector<std::string>{"&Yes", "&No"}));
        EXPECT_EQ(boxes[0].icon, LoadIconA(nullptr, IDI_WARNING));
        EXPECT_FALSE(boxes[0].replyIgnored) << "the box did not take the answer";
        EXPECT_EQ(copy->ErrorCode, 0);
        EXPECT_EQ(ReadBytes(destination), bytes);
    }
}

TEST_F(CopyFileTest, APromptNotAnsweredYesLeavesEverythingAsItWas) {
    WriteBytes(origin, Pattern(1000, 8));
    const auto kept = Pattern(300, 9);
    WriteBytes(destination, kept);
    const std::vector<std::pair<const char*, BoxReply>> replies = {
        {"No", BoxReply::Button}, {"Esc", BoxReply::Escape}, {"close box", BoxReply::CloseBox}};
    for (const auto& [what, reply] : replies) {
        copy->ErrorCode = 77;
        // A code left pending by someone else is not this call's outcome,
        // nor left behind by it (the fixture checks that nothing is pending).
        TUntypedFile never;
        CloseFile(never);
        const Raised raised = Run(reply, "&No");
        EXPECT_FALSE(raised.any) << what << ": " << raised.message;
        ASSERT_EQ(boxes.size(), 1u) << what;
        EXPECT_FALSE(boxes[0].replyIgnored) << what << ": the box did not take the answer";
        EXPECT_EQ(copy->ErrorCode, 77) << what;
        EXPECT_EQ(ReadBytes(destination), kept) << what;
        EXPECT_EQ(transfers.reads + transfers.writes, 0) << what;
        EXPECT_EQ(IOResult(), 0) << what;
    }
}

TEST_F(CopyFileTest, ACodeLeftPendingBeforehandIsNotTheOutcome) {
    WriteBytes(origin, Pattern(10));
    TUntypedFile never;
    CloseFile(never); // 103 pending
    const Raised raised = Run();
    EXPECT_FALSE(raised.any) << raised.message;
    EXPECT_EQ(copy->ErrorCode, 0);
}

TEST_F(CopyFileTest, AReadOnlyOriginAnswers103AndLeavesTheDestination) {
    WriteBytes(origin, Pattern(1000));
    if (!MakeReadOnlyAndCheck(origin))
        QD_SKIP_OR_FAIL_WITHOUT_PERMISSIONS("the system lets this user write a read-only file");
    const auto kept = Pattern(40, 2);
    WriteBytes(destination, kept);
    copy->Warning = false;
    ExpectIoError103(Run());
    EXPECT_EQ(copy->ErrorCode, 103);
    EXPECT_EQ(ReadBytes(destination), kept);
    EXPECT_EQ(transfers.reads + transfers.writes, 0);
}

TEST_F(CopyFileTest, AnOriginHeldByAnotherProcessAnswers103AndCreatesNothing) {
    WriteBytes(origin, Pattern(1000));
    const auto kept = Pattern(40, 2);
    for (bool destinationExists : {true, false}) {
        if (destinationExists)
            WriteBytes(destination, kept);
        else
            DeleteFileA(destination.c_str());
        copy->Warning = false;
        {
            HeldByAnotherProcess holder(origin);
            ASSERT_TRUE(holder.Holding()) << "the helper process did not take the file";
            ExpectIoError103(Run());
        }
        EXPECT_EQ(copy->ErrorCode, 103);
        EXPECT_EQ(transfers.reads + transfers.writes, 0) << "a -1 size was transferred";
        if (destinationExists)
            EXPECT_EQ(ReadBytes(destination), kept) << "the destination was emptied";
        else
            EXPECT_FALSE(PathExists(destination)) << "a destination was created";
    }
}

// A file whose name may be longer than the 8-bit functions take, made through
// the wide functions and their "\\?\" form.
void WriteThroughLongForm(const std::string& fullPath, const std::vector<char>& bytes) {
    const int length = MultiByteToWideChar(CP_ACP, 0, fullPath.data(),
                                           static_cast<int>(fullPath.size()), nullptr, 0);
    std::wstring path(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, fullPath.data(), static_cast<int>(fullPath.size()), path.data(),
                        length);
    path.insert(0, L"\\\\?\\");
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE)
        << "cannot create " << fullPath << " (" << GetLastError() << ")";
    DWORD written = 0;
    const bool ok = bytes.empty() ||
                    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
    ASSERT_TRUE(ok && written == bytes.size()) << "short write to " << fullPath;
}

TEST_F(CopyFileTest, AnOriginOrDestinationTheFileLayerCannotUse) {
    // A folder deep enough that a file name in it passes the file layer's limit
    // while every part of the path stays a legal name.
    const std::string deep = dir / std::string(120, 'f');
    ASSERT_TRUE(CreateDirectoryA(deep.c_str(), nullptr));
    const std::string fits = deep + "\\" + std::string(kMaxFileName - deep.size() - 1, 'o');
    ASSERT_EQ(fits.size(), kMaxFileName);
    const std::string longOrigin = fits + "x";
    const std::string longMissing = fits + "y";

    struct Case {
        const char* what;
        std::string origin;
        std::optional<std::size_t> originSize; // none: no file of that name
        std::string destination;
        bool destinationExists; // with bytes of its own, which must stay
        int errorCode;
        bool raises103; // closing a destination that never opened
        int reads;      // block reads that reach the system; no write ever does
    };
    const std::vector<Case> cases = {
        {"missing folder, origin with bytes", origin, 10, dir / "none\\d.bin", false, 103, true, 1},
        {"missing folder, empty origin", origin, 0, dir / "none\\d.bin", false,
         ERROR_PATH_NOT_FOUND, true, 0},
        {"destination too long, origin with bytes", origin, 10, dir / std::string(260, 'd'), false,
         103, true, 1},
        {"destination too long, empty origin", origin, 0, dir / std::string(260, 'd'), false,
         kIoNameTooLong, true, 0},
        // The name cannot be opened at all, so whether it exists is beside the
        // point: the same 206 as for a destination, before any prompt or file.
        {"origin too long, the file exists", longOrigin, 10, destination, false, kIoNameTooLong,
         false, 0},
        {"origin too long, no such file", longMissing, std::nullopt, destination, true,
         kIoNameTooLong, false, 0},
    };
    const auto kept = Pattern(40, 2);
    for (const auto& c : cases) {
        if (c.originSize) {
            ASSERT_NO_FATAL_FAILURE(WriteThroughLongForm(c.origin, Pattern(*c.originSize)))
                << c.what;
        }
        DeleteFileA(c.destination.c_str());
        if (c.destinationExists)
            WriteBytes(c.destination, kept);
        copy->Forigin = c.origin;
        copy->Fdestination = c.destination;
        transfers = {};
        const Raised raised = Run(BoxReply::Button, "&Yes");
        EXPECT_EQ(copy->ErrorCode, c.errorCode) << c.what;
        if (c.raises103) {
            ExpectIoError103(raised);
        } else {
            EXPECT_FALSE(raised.any) << c.what << ": " << raised.message;
        }
        EXPECT_TRUE(boxes.empty()) << c.what << ": a prompt was shown";
        EXPECT_EQ(transfers.reads, c.reads) << c.what;
        EXPECT_EQ(transfers.writes, 0) << c.what;
        if (c.origin.size() <= kMaxFileName) {
            EXPECT_TRUE(NobodyHolds(c.origin)) << c.what << ": the origin was left open";
        }
        if (c.destinationExists) {
            EXPECT_EQ(ReadBytes(c.destination), kept) << c.what;
        } else {
            EXPECT_FALSE(PathExists(c.destination)) << c.what;
            EXPECT_FALSE(PathExists(c.destination.substr(0, kMaxFileName))) << c.what;
        }
    }
}

TEST_F(CopyFileTest, AnEmptyDestinationGoesToTheSystemUnchanged) {
    ASSERT_TRUE(CreateDirectoryA((dir / "here").c_str(), nullptr));
    CurrentFolder here(dir / "here");
    // What the system says to an empty name, asked the same way the file layer asks.
    const HANDLE h =
        CreateFileA("", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_EQ(h, INVALID_HANDLE_VALUE) << "the system took an empty name";
    const int systemCode = static_cast<int>(GetLastError());
    copy->Fdestination = "";
    for (const auto& [originSize, expected] :
         {std::pair{std::size_t{10}, 103}, std::pair{std::size_t{0}, systemCode}}) {
        WriteBytes(origin, Pattern(originSize));
        ExpectIoError103(Run());
        EXPECT_EQ(copy->ErrorCode, expected) << originSize;
        EXPECT_TRUE(boxes.empty());
    }
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((dir / "here\\*").c_str(), &found);
    int entries = 0;
    if (search != INVALID_HANDLE_VALUE) {
        do
            entries += std::string(found.cFileName) != "." && std::string(found.cFileName) != "..";
        while (FindNextFileA(search, &found));
        FindClose(search);
    }
    EXPECT_EQ(entries, 0) << "something was created in the current folder";
}

TEST_F(CopyFileTest, ADestinationHeldByAnotherProcess) {
    const auto kept = Pattern(40, 2);
    WriteBytes(destination, kept);
    copy->Warning = false;
    for (const auto& [originSize, expected] :
         {std::pair{std::size_t{0}, int{ERROR_SHARING_VIOLATION}},
          std::pair{std::size_t{10}, 103}}) {
        WriteBytes(origin, Pattern(originSize));
        {
            HeldByAnotherProcess holder(destination);
            ASSERT_TRUE(holder.Holding()) << "the helper process did not take the file";
            ExpectIoError103(Run());
        }
        EXPECT_EQ(copy->ErrorCode, expected) << originSize;
        EXPECT_EQ(ReadBytes(destination), kept);
        EXPECT_TRUE(NobodyHolds(origin));
    }
}

TEST_F(CopyFileTest, OneFileUnderTwoSpellingsIsLeftWhole) {
    ASSERT_TRUE(CreateDirectoryA((dir / "Sub").c_str(), nullptr));
    const std::string file = dir / "Sub\\Long File Name.bin";
    const auto bytes = Pattern(100000, 11);
    WriteBytes(file, bytes);
    ASSERT_TRUE(CreateHardLinkA((dir / "link.bin").c_str(), file.c_str(), nullptr));
    char shortName[MAX_PATH];
    const DWORD length = GetShortPathNameA(file.c_str(), shortName, sizeof shortName);
    ASSERT_GT(length, 0u);
    std::string upper = file;
    for (auto& ch : upper)
        ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));

    CurrentFolder here(dir / "Sub");
    const std::vector<std::string> spellings = {file,
                                                upper,
                                                ".\\Long File Name.bin",
                                                "..\\Sub\\Long File Name.bin",
                                                std::string(shortName, length),
                                                dir / "link.bin"};
    copy->Forigin = file;
    copy->Warning = false;
    for (const auto& spelling : spellings) {
        copy->Fdestination = spelling;
        const Raised raised = Run();
        EXPECT_FALSE(raised.any) << spelling << ": " << raised.message;
        EXPECT_EQ(copy->ErrorCode, ERROR_SHARING_VIOLATION) << spelling;
        EXPECT_EQ(ReadBytes(file), bytes) << spelling;
        EXPECT_EQ(transfers.reads + transfers.writes, 0) << spelling;
    }
}

TEST_F(CopyFileTest, OneFileUnderTwoSpellingsStillAsksFirst) {
    const auto bytes = Pattern(100, 12);
    WriteBytes(origin, bytes);
    copy->Fdestination = dir / ".\\ORIGIN.BIN";
    for (const auto& [button, expected] : {std::pair{"&No", 77}, std::pair{"&Yes", 32}}) {
        copy->ErrorCode = 77;
        const Raised raised = Run(BoxReply::Button, button);
        EXPECT_FALSE(raised.any) << raised.message;
        EXPECT_EQ(boxes.size(), 1u) << button;
        EXPECT_EQ(copy->ErrorCode, expected) << button;
        EXPECT_EQ(ReadBytes(origin), bytes) << button;
    }
}

TEST_F(CopyFileTest, AShortReadIsFilledWithZerosEveryTime) {
    // 150000 bytes: blocks of 64000, 64000 and a remainder of 22000. Just
    // before the second read the origin shrinks to 64100 bytes, so the second
    // read brings 100 bytes and the third none.
    const auto bytes = Pattern(150000, 13);
    WriteBytes(origin, bytes);
    transfers.onRead = [&](int readNumber) {
        if (readNumber != 2)
            return;
        const HANDLE h =
            CreateFileA(origin.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        LARGE_INTEGER at;
        at.QuadPart = 64100;
        SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
        SetEndOfFile(h);
        CloseHandle(h);
    };
    const Raised raised = Run();
    EXPECT_FALSE(raised.any) << raised.message;
    EXPECT_EQ(copy->ErrorCode, 100);
    EXPECT_EQ(transfers.reads, 3);
    EXPECT_EQ(transfers.writes, 3);
    std::vector<char> expected(bytes.begin(), bytes.begin() + 64100);
    expected.resize(150000, 0);
    const auto copied = ReadBytes(destination);
    ASSERT_EQ(copied.size(), expected.size());
    EXPECT_TRUE(copied == expected) << "stale buffer bytes were written";
}

TEST(CopyFileBlocks, SizesSplitIntoWholeBlocksAndARemainder) {
    struct Case {
        std::int64_t size;
        std::uint64_t wholeBlocks;
        std::uint32_t remainder;
    };
    const Case cases[] = {
        {0, 0, 0},
        {-1, 0, 0}, // no size: nothing to transfer
        {63999, 0, 63999},
        {64000, 1, 0},
        {64001, 1, 1},
        {(std::int64_t{1} << 31) - 1, 33554, 27647},
        {std::int64_t{1} << 31, 33554, 27648},
        {(std::int64_t{1} << 32) - 1, 67108, 55295},
        {(std::int64_t{1} << 32) + 1, 67108, 55297},
    };
    for (const Case& c : cases) {
        const TBlockPlan plan = PlanBlocks(c.size);
        EXPECT_EQ(plan.wholeBlocks, c.wholeBlocks) << c.size;
        EXPECT_EQ(plan.remainder, c.remainder) << c.size;
        EXPECT_LT(plan.remainder, TcopyFile::kBlockSize) << c.size;
        if (c.size >= 0) {
            EXPECT_EQ(plan.wholeBlocks * TcopyFile::kBlockSize + plan.remainder,
                      static_cast<std::uint64_t>(c.size));
        }
    }
}

TEST_F(CopyFileTest, AnOriginOf2GiBAndOneByteIsCopiedWhole) {
    const std::int64_t size = (std::int64_t{1} << 31) + 1;
    if (FreeRoom(dir.Path()) < static_cast<std::uint64_t>(size) + (std::uint64_t{1} << 30))
        GTEST_SKIP() << "less than 3 GiB free for the copy of a 2 GiB origin; free 3 GiB on the "
                        "drive of the temporary folder (TEMP)";
    struct Cleanup {
        std::string a, b;
        ~Cleanup() {
            DeleteFileA(a.c_str());
            DeleteFileA(b.c_str());
        }
    } cleanup{origin, destination};
    MakeSparseFile(origin, size);
    // Marks where a 32-bit count would go wrong: the start, both sides of
    // 2^31, and the last byte.
    const std::vector<std::pair<std::int64_t, std::vector<char>>> marks = {
        {0, Pattern(16, 1)},
        {(std::int64_t{1} << 31) - 8, Pattern(8, 2)},
        {std::int64_t{1} << 31, Pattern(1, 3)},
    };
    for (const auto& [at, bytes] : marks)
        WriteAt(origin, at, bytes);

    const Raised raised = Run();
    EXPECT_FALSE(raised.any) << raised.message;
    EXPECT_EQ(copy->ErrorCode, 0);
    EXPECT_EQ(SizeOf(destination), size);
    for (const auto& [at, bytes] : marks)
        EXPECT_EQ(ReadAt(destination, at, bytes.size()), bytes) << "at " << at;
    EXPECT_EQ(ReadAt(destination, 1 << 20, 16), std::vector<char>(16, 0));
    EXPECT_EQ(transfers.reads, 33555);
    EXPECT_EQ(transfers.writes, 33555);
    EXPECT_EQ(transfers.largest, TcopyFile::kBlockSize);
}

// A layout root with a field for the component.
class TLayoutRoot : public TComponent {
  public:
    QD_CLASS_NAME(TLayoutRoot)
    using TComponent::TComponent;
    TcopyFile* copyFile1 = nullptr;
    bool SetField(std::string_view name, TComponent* child) override {
        return BindField(name, child, "copyFile1", copyFile1);
    }
};

std::string LayoutText(const std::string& origin, const std::string& destination,
                       const std::string& extra) {
    auto quoted = [](const std::string& s) { return "'" + s + "'"; };
    return "object Root1: TLayoutRoot\n"
           "  object copyFile1: TcopyFile\n"
           "    Forigin = " +
           quoted(origin) + "\n    Fdestination = " + quoted(destination) + "\n" + extra +
           "    Left = 48\n"
           "    Top = 72\n"
           "  end\n"
           "end\n";
}

TEST_F(CopyFileTest, ALayoutStoresWarningOnlyWhenItIsOff) {
    RegisterCopyFileComponent();
    WriteBytes(origin, Pattern(20, 14));
    for (const auto& [extra, prompts] :
         {std::pair{"    Warning = False\n", false}, std::pair{"", true}}) {
        WriteBytes(destination, Pattern(5, 15));
        TLayoutRoot root(nullptr);
        ReadLayout(root, "Test", LayoutText(origin, destination, extra));
        ASSERT_NE(root.copyFile1, nullptr);
        EXPECT_EQ(root.copyFile1->Owner(), &root);
        EXPECT_EQ(root.copyFile1->Name(), "copyFile1");
        EXPECT_EQ(root.copyFile1->Forigin, origin);
        EXPECT_EQ(root.copyFile1->Fdestination, destination);
        EXPECT_EQ(root.copyFile1->Warning, prompts);
        copy = root.copyFile1;
        const Raised raised = Run(BoxReply::Button, "&Yes");
        EXPECT_FALSE(raised.any) << raised.message;
        EXPECT_EQ(boxes.size(), prompts ? 1u : 0u) << "Warning stored: " << extra;
        EXPECT_EQ(ReadBytes(destination), ReadBytes(origin));
    }
}

TEST_F(CopyFileTest, ALayoutCannotStoreTheOutcome) {
    RegisterCopyFileComponent();
    TLayoutRoot root(nullptr);
    EXPECT_THROW(ReadLayout(root, "Test", LayoutText(origin, destination, "    ErrorCode = 5\n")),
                 ELayoutError);
}

} // namespace
