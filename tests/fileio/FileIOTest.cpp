// The untyped block file layer on real files: open modes and sharing, the
// pending I/O code, the failure texts, the name limit and file identity.

#include "runtime/FileIO.h"

#include "support/FileFixture.h"
#include "support/Host.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <thread>
#include <vector>

using namespace qdtest;

namespace {

class FileIO : public ::testing::Test {
  protected:
    void SetUp() override { IOResult(); }
    void TearDown() override { EXPECT_EQ(IOResult(), 0) << "a code was left pending"; }
    TempFolder dir;
};

// Opens the file a second time, as another user of it would.
bool OpenAgain(const std::string& path, DWORD access, DWORD share) {
    const HANDLE h = CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    return true;
}

TEST_F(FileIO, FileExistsOnlyForFiles) {
    WriteBytes(dir / "f.bin", Pattern(3));
    CreateDirectoryA((dir / "sub").c_str(), nullptr);
    EXPECT_TRUE(FileExists(dir / "f.bin"));
    EXPECT_FALSE(FileExists(dir / "sub"));
    EXPECT_FALSE(FileExists(dir / "none.bin"));
    EXPECT_FALSE(FileExists(""));
}

TEST_F(FileIO, StepsOnAFileNotOpenRecord103) {
    TUntypedFile f;
    AssignFile(f, dir / "never-opened.bin");
    char buffer[16];
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"FileSize64", [&] { EXPECT_EQ(FileSize64(f), -1); }},
        {"BlockRead", [&] { EXPECT_EQ(BlockRead(f, buffer, sizeof buffer), 0u); }},
        {"BlockWrite", [&] { EXPECT_EQ(BlockWrite(f, buffer, sizeof buffer), 0u); }},
        {"CloseFile", [&] { CloseFile(f); }},
    };
    for (const auto& [name, step] : steps) {
        step();
        EXPECT_EQ(IOResult(), kIoFileNotOpen) << name;
    }
    EXPECT_FALSE(PathExists(dir / "never-opened.bin"));
}

TEST_F(FileIO, OpenFailuresRecordTheSystemsCode) {
    TUntypedFile f;
    AssignFile(f, dir / "missing.bin");
    Reset(f);
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(IOResult(), ERROR_FILE_NOT_FOUND);

    AssignFile(f, dir / "no-folder\\x.bin");
    Rewrite(f);
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(IOResult(), ERROR_PATH_NOT_FOUND);
}

TEST_F(FileIO, PendingCodeIsReplacedByFailuresKeptBySuccessesClearedByReading) {
    TUntypedFile missing, good;
    AssignFile(missing, dir / "missing.bin");
    AssignFile(good, dir / "good.bin");

    Reset(missing);     // 2
    CloseFile(missing); // 103 replaces it
    Rewrite(good);      // succeeds: leaves 103
    ASSERT_TRUE(good.IsOpen());
    EXPECT_EQ(BlockWrite(good, "abc", 3), 3u);
    CloseFile(good);
    EXPECT_EQ(IOResult(), kIoFileNotOpen);
    EXPECT_EQ(IOResult(), 0);
}

TEST_F(FileIO, EachThreadHasItsOwnPendingCode) {
    TUntypedFile f;
    CloseFile(f); // 103 here
    int seenThere = -1, leftThere = -1;
    std::thread([&] {
        seenThere = IOResult();
        TUntypedFile g;
        AssignFile(g, dir / "missing.bin");
        Reset(g);
        leftThere = IOResult();
    }).join();
    EXPECT_EQ(seenThere, 0);
    EXPECT_EQ(leftThere, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(IOResult(), kIoFileNotOpen);
}

TEST_F(FileIO, InOutCheckRaisesThePendingCodeOnceAndClearsIt) {
    EXPECT_NO_THROW(InOutCheck());
    TUntypedFile f;
    CloseFile(f);
    try {
        InOutCheck();
        FAIL() << "no EInOutError";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, kIoFileNotOpen);
        EXPECT_EQ(e.Message(), "I/O error 103");
        EXPECT_STREQ(e.ClassName(), "EInOutError");
    }
    EXPECT_EQ(IOResult(), 0);
    EXPECT_NO_THROW(InOutCheck());
}

TEST(InOutErrorText, TextsByCode) {
    const std::vector<std::pair<int, const char*>> cases = {
        {2, "File not found"},
        {3, "Invalid filename"},
        {4, "Too many open files"},
        {5, "File access denied"},
        {100, "Read beyond end of file"},
        {101, "Disk full"},
        {106, "Invalid numeric input"},
        {103, "I/O error 103"},
        {32, "I/O error 32"},
        {206, "I/O error 206"},
    };
    for (const auto& [code, text] : cases) {
        EXPECT_EQ(InOutErrorText(code), text) << code;
        EXPECT_EQ(EInOutError(code).Message(), text) << code;
    }
}

TEST_F(FileIO, ResetOpensForReadingAndWritingWithoutEmptying) {
    const auto bytes = Pattern(10);
    WriteBytes(dir / "f.bin", bytes);
    TUntypedFile f;
    AssignFile(f, dir / "f.bin");
    Reset(f);
    ASSERT_TRUE(f.IsOpen());
    EXPECT_EQ(FileSize64(f), 10);
    char head[4];
    EXPECT_EQ(BlockRead(f, head, 4), 4u);
    EXPECT_EQ(std::vector<char>(head, head + 4),
              std::vector<char>(bytes.begin(), bytes.begin() + 4));
    EXPECT_EQ(BlockWrite(f, "XY", 2), 2u); // writes go on from where the read stopped
    CloseFile(f);
    auto expected = bytes;
    expected[4] = 'X';
    expected[5] = 'Y';
    EXPECT_EQ(ReadBytes(dir / "f.bin"), expected);
}

TEST_F(FileIO, RewriteCreatesOrEmpties) {
    WriteBytes(dir / "old.bin", Pattern(100));
    for (const char* name : {"old.bin", "new.bin"}) {
        TUntypedFile f;
        AssignFile(f, dir / name);
        Rewrite(f);
        ASSERT_TRUE(f.IsOpen()) << name;
        EXPECT_EQ(FileSize64(f), 0) << name;
        EXPECT_EQ(BlockWrite(f, "q", 1), 1u);
        EXPECT_EQ(BlockRead(f, nullptr, 0), 0u); // open for reading too
        CloseFile(f);
        EXPECT_EQ(ReadBytes(dir / name), std::vector<char>{'q'}) << name;
        const DWORD attributes = GetFileAttributesA((dir / name).c_str());
        EXPECT_EQ(attributes &
                      (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
                  0u)
            << name;
    }
}

TEST_F(FileIO, BothOpenModesShareReadingAndWritingOnly) {
    WriteBytes(dir / "f.bin", Pattern(5));
    using Open = void (*)(TUntypedFile&);
    for (Open open : {Open{Reset}, Open{Rewrite}}) {
        TUntypedFile f;
        AssignFile(f, dir / "f.bin");
        open(f);
        ASSERT_TRUE(f.IsOpen());
        EXPECT_TRUE(OpenAgain(dir / "f.bin", GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE));
        // Ours holds reading and writing, so nobody may deny them.
        EXPECT_FALSE(OpenAgain(dir / "f.bin", GENERIC_READ, FILE_SHARE_READ));
        EXPECT_FALSE(OpenAgain(dir / "f.bin", GENERIC_READ, FILE_SHARE_WRITE));
        CloseFile(f);
    }
}

TEST_F(FileIO, ResetOfAFileHeldWithoutSharingRecords32) {
    WriteBytes(dir / "f.bin", Pattern(5));
    const HANDLE holder =
        CreateFileA((dir / "f.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    TUntypedFile f;
    AssignFile(f, dir / "f.bin");
    Reset(f);
    const int code = IOResult();
    CloseHandle(holder);
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(code, ERROR_SHARING_VIOLATION);
}

TEST_F(FileIO, ResetOfAReadOnlyFileRecordsAccessDenied) {
    WriteBytes(dir / "ro.bin", Pattern(5));
    if (!MakeReadOnlyAndCheck(dir / "ro.bin"))
        QD_SKIP_OR_FAIL_WITHOUT_PERMISSIONS("the system lets this user write a read-only file");
    TUntypedFile f;
    AssignFile(f, dir / "ro.bin");
    Reset(f);
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(IOResult(), ERROR_ACCESS_DENIED);
}

TEST_F(FileIO, ShortReadRecords100AndReturnsWhatCame) {
    WriteBytes(dir / "f.bin", Pattern(10));
    TUntypedFile f;
    AssignFile(f, dir / "f.bin");
    Reset(f);
    char buffer[16];
    EXPECT_EQ(BlockRead(f, buffer, 6), 6u);
    EXPECT_EQ(IOResult(), 0);
    EXPECT_EQ(BlockRead(f, buffer, 6), 4u);
    EXPECT_EQ(IOResult(), kIoReadBeyondEnd);
    EXPECT_EQ(BlockRead(f, buffer, 6), 0u);
    EXPECT_EQ(IOResult(), kIoReadBeyondEnd);
    CloseFile(f);
}

TEST_F(FileIO, NamesLongerThanTheLayerHoldsFailWith206AndAreNotCut) {
    // A folder deep enough that its path plus a file name reaches the limit.
    std::string folder = dir.Path() + "\\" + std::string(120, 'd');
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    const std::string fits = folder + "\\" + std::string(kMaxFileName - folder.size() - 1, 'f');
    ASSERT_EQ(fits.size(), kMaxFileName);
    const std::string tooLong = fits + "x";

    using Open = void (*)(TUntypedFile&);
    for (Open open : {Open{Rewrite}, Open{Reset}}) {
        TUntypedFile f;
        AssignFile(f, tooLong);
        open(f);
        EXPECT_FALSE(f.IsOpen());
        EXPECT_EQ(IOResult(), kIoNameTooLong);
        EXPECT_FALSE(PathExists(fits)) << "the name was cut to " << kMaxFileName;
    }
    EXPECT_FALSE(FileExists(tooLong));

    TUntypedFile f;
    AssignFile(f, fits);
    Rewrite(f);
    EXPECT_TRUE(f.IsOpen());
    CloseFile(f);
    EXPECT_TRUE(FileExists(fits));
}

TEST_F(FileIO, SizeOfAFileBeyond4GiB) {
    const std::int64_t size = (std::int64_t{1} << 32) + 1;
    MakeSparseFile(dir / "big.bin", size);
    TUntypedFile f;
    AssignFile(f, dir / "big.bin");
    Reset(f);
    EXPECT_EQ(FileSize64(f), size);
    CloseFile(f);
    DeleteFileA((dir / "big.bin").c_str());
}

TEST_F(FileIO, ObserverSeesEachTransferBeforeTheSystemDoes) {
    struct Seen {
        std::vector<std::pair<BlockTransfer, std::uint32_t>> calls;
    } seen;
    const BlockTransferHook hook = [](BlockTransfer kind, std::uint32_t count, void* context) {
        static_cast<Seen*>(context)->calls.emplace_back(kind, count);
    };
    const BlockTransferObserver previous = SetBlockTransferObserver({hook, &seen});
    TUntypedFile f;
    AssignFile(f, dir / "f.bin");
    Rewrite(f);
    char buffer[8] = {};
    BlockWrite(f, buffer, 8);
    BlockRead(f, buffer, 5); // at the end: short, but still one call
    IOResult();
    CloseFile(f);
    BlockRead(f, buffer, 1); // not open: never reaches the system
    IOResult();
    SetBlockTransferObserver(previous);
    const decltype(seen.calls) expected = {{BlockTransfer::Write, 8}, {BlockTransfer::Read, 5}};
    EXPECT_EQ(seen.calls, expected);
}

class SameFileSpelling : public FileIO {
  protected:
    void SetUp() override {
        FileIO::SetUp();
        ASSERT_TRUE(CreateDirectoryA((dir / "Sub").c_str(), nullptr));
        target = dir / "Sub\\Target File Name.bin";
        WriteBytes(target, Pattern(4));
    }
    std::string target;
};

TEST_F(SameFileSpelling, SpellingsOfOneFile) {
    CurrentFolder here(dir / "Sub");
    std::string upper = target;
    for (auto& c : upper)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    ASSERT_TRUE(CreateHardLinkA((dir / "link.bin").c_str(), target.c_str(), nullptr));

    const std::vector<std::string> spellings = {
        target,
        upper,
        ".\\Target File Name.bin",
        "..\\Sub\\Target File Name.bin",
        dir / "Sub\\.\\..\\Sub\\Target File Name.bin",
        dir / "link.bin",
    };
    for (const auto& s : spellings)
        EXPECT_TRUE(SameFile(target, s)) << s;

    // Wine makes up an 8.3 name for every long one; Windows keeps them only
    // on volumes where their creation is on (fsutil 8dot3name), and the
    // name with blanks then has one.
    char shortName[MAX_PATH];
    const DWORD length = GetShortPathNameA(target.c_str(), shortName, sizeof shortName);
    ASSERT_GT(length, 0u);
    const std::string shortSpelling(shortName, length);
    if (UnderWine()) {
        NoteBranch("an 8.3 name made up for the long one");
        EXPECT_NE(shortSpelling, target) << "no short name to try";
    } else {
        NoteBranch("an 8.3 name where the volume makes them, else skipped");
        if (shortSpelling == target)
            GTEST_SKIP() << "the volume of the temporary folder makes no 8.3 names; turn them on "
                            "(fsutil 8dot3name set <drive>: 0, as an administrator) or let TEMP "
                            "name a folder on a volume that makes them";
    }
    EXPECT_TRUE(SameFile(target, shortSpelling)) << shortName;
}

TEST_F(SameFileSpelling, DifferentOrMissingFilesAreNotTheSame) {
    WriteBytes(dir / "twin.bin", ReadBytes(target)); // same bytes, another file
    EXPECT_FALSE(SameFile(target, dir / "twin.bin"));
    EXPECT_FALSE(SameFile(target, dir / "missing.bin"));
    EXPECT_FALSE(SameFile(dir / "missing.bin", dir / "missing.bin"));
    EXPECT_FALSE(SameFile(target, ""));
}

TEST_F(SameFileSpelling, AFileHeldWithoutSharingStillShowsItsIdentity) {
    const HANDLE holder = CreateFileA(target.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const bool same = SameFile(target, target);
    CloseHandle(holder);
    EXPECT_TRUE(same);
}

} // namespace
