#include "runtime/Streams.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "runtime/Paths.h"
#include "runtime/SysError.h"
#include "support/FileFixture.h"
#include "support/Raised.h"

namespace {

constexpr std::int64_t Block = 61440; // the copy buffer's size

// An extra handle on a file, as another program would hold it.
class OtherHandle {
  public:
    OtherHandle(const std::string& path, DWORD access, DWORD share,
                DWORD disposition = OPEN_EXISTING)
        : h_(CreateFileA(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                         nullptr)),
          error_(h_ ? 0 : GetLastError()) {}

    bool Opened() const { return static_cast<bool>(h_); }
    DWORD Error() const { return error_; }
    HANDLE Get() const { return h_.Get(); }

  private:
    OwnedKernelHandle h_;
    DWORD error_;
};

using qdtest::Raised;

// Runs `action`, which must raise a stream failure of kind E.
template <class E> Raised Catch(const std::function<void()>& action) {
    try {
        action();
    } catch (const E& e) {
        return {true, e.ClassName(), e.Message()};
    }
    ADD_FAILURE() << "nothing was raised";
    return {};
}

std::string FileMessage(const char* verb, const std::string& fullPath, DWORD code) {
    return std::string("Cannot ") + verb + " file \"" + fullPath + "\". " + SysErrorMessage(code);
}

std::vector<char> Slice(const std::vector<char>& bytes, std::size_t from, std::size_t count) {
    return std::vector<char>(bytes.begin() + from, bytes.begin() + from + count);
}

class FileStreamTest : public ::testing::Test {
  protected:
    qdtest::TempFolder temp;
};

// A folder in the test's temporary folder whose name holds letters of three
// scripts, which no single 8-bit code page spells; it and the files put in it
// go with the object (through the UTF-16 calls: the 8-bit ones cannot name
// them).
class UnspellableFolder {
  public:
    explicit UnspellableFolder(const std::string& parent)
        : path_(WidePath(parent) + L"\\\u0394\u03bf\u03ba-\u041f\u0440\u043e-\u05d1\u05d3") {
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    ~UnspellableFolder() {
        for (const std::wstring& file : files_)
            DeleteFileW(file.c_str());
        RemoveDirectoryW(path_.c_str());
    }
    UnspellableFolder(const UnspellableFolder&) = delete;
    UnspellableFolder& operator=(const UnspellableFolder&) = delete;

    std::wstring operator/(const std::wstring& name) {
        files_.push_back(path_ + L"\\" + name);
        return files_.back();
    }
    const std::wstring& Path() const { return path_; }

  private:
    std::wstring path_;
    std::vector<std::wstring> files_;
};

void WriteWide(const std::wstring& path, const std::vector<char>& bytes) {
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
    DWORD put = 0;
    WriteFile(h, bytes.data(), DWORD(bytes.size()), &put, nullptr);
    CloseHandle(h);
    ASSERT_EQ(put, bytes.size());
}

// The system's code for an open of `path` by another program, or 0.
DWORD OtherOpenCode(const std::wstring& path, DWORD access, DWORD share) {
    const HANDLE h = CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError();
    CloseHandle(h);
    return 0;
}

} // namespace

TEST_F(FileStreamTest, CopyFromCopiesTheWholeCountByteForByte) {
    for (std::int64_t size : {std::int64_t{0}, std::int64_t{1}, Block - 1, Block, Block + 1,
                              3 * Block + 17, std::int64_t{3} * 1024 * 1024 + 5}) {
        SCOPED_TRACE(size);
        const auto bytes =
            qdtest::Pattern(static_cast<std::size_t>(size), static_cast<unsigned>(size));
        qdtest::WriteBytes(temp / "src.bin", bytes);
        {
            TFileStream source(temp / "src.bin", FileMode::OpenReadDenyWrite);
            TFileStream target(temp / "dst.bin", FileMode::CreateOrEmpty);
            ASSERT_EQ(source.Size(), size);
            EXPECT_EQ(source.Position(), 0); // asking the size leaves the position
            EXPECT_EQ(target.CopyFrom(source, source.Size()), size);
            EXPECT_EQ(source.Position(), size);
            EXPECT_EQ(target.Position(), size);
        }
        EXPECT_EQ(qdtest::ReadBytes(temp / "dst.bin"), bytes);
    }
}

TEST_F(FileStreamTest, CopyFromStartsAtTheSourcePositionAndStopsAtTheCount) {
    const auto bytes = qdtest::Pattern(200000);
    qdtest::WriteBytes(temp / "src.bin", bytes);
    {
        TFileStream source(temp / "src.bin", FileMode::OpenReadDenyWrite);
        TFileStream target(temp / "dst.bin", FileMode::CreateOrEmpty);
        EXPECT_EQ(source.Seek(1000, SeekOrigin::Begin), 1000);
        EXPECT_EQ(source.Size(), 200000);
        EXPECT_EQ(source.Position(), 1000);
        EXPECT_EQ(target.CopyFrom(source, 2 * Block + 3), 2 * Block + 3);
        EXPECT_EQ(source.Position(), 1000 + 2 * Block + 3);
    }
    EXPECT_EQ(qdtest::ReadBytes(temp / "dst.bin"), Slice(bytes, 1000, 2 * Block + 3));
}

// A source shorter than the count: the pass that comes up short raises, and
// the target keeps exactly the full passes written before it.
TEST_F(FileStreamTest, CopyFromRaisesReadErrorWhenTheSourceIsShort) {
    struct {
        std::int64_t fileSize, count, written;
    } cases[] = {
        {0, 1, 0},
        {5, 6, 0},
        {Block, Block + 1, Block},
        {100000, 130000, Block},
        {2 * Block + 5, 2 * Block + 105, 2 * Block},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fileSize << " < " << c.count);
        const auto bytes = qdtest::Pattern(static_cast<std::size_t>(c.fileSize), 7);
        qdtest::WriteBytes(temp / "src.bin", bytes);
        {
            TFileStream source(temp / "src.bin", FileMode::OpenReadDenyWrite);
            TFileStream target(temp / "dst.bin", FileMode::CreateOrEmpty);
            const Raised r = Catch<EStreamError>([&] { target.CopyFrom(source, c.count); });
            EXPECT_EQ(r.className, "EReadError");
            EXPECT_EQ(r.message, "Stream read error");
        }
        EXPECT_EQ(qdtest::ReadBytes(temp / "dst.bin"),
                  Slice(bytes, 0, static_cast<std::size_t>(c.written)));
    }
}

// A stream opened for reading refuses every write: the first pass's write
// takes nothing.
TEST_F(FileStreamTest, CopyFromRaisesWriteErrorWhenTheTargetTakesLess) {
    qdtest::WriteBytes(temp / "src.bin", qdtest::Pattern(1000));
    qdtest::WriteBytes(temp / "dst.bin", qdtest::Pattern(10, 3));
    {
        TFileStream source(temp / "src.bin", FileMode::OpenReadDenyWrite);
        TFileStream target(temp / "dst.bin", FileMode::OpenReadDenyWrite);
        const Raised r = Catch<EStreamError>([&] { target.CopyFrom(source, 1000); });
        EXPECT_EQ(r.className, "EWriteError");
        EXPECT_EQ(r.message, "Stream write error");
    }
    EXPECT_EQ(qdtest::ReadBytes(temp / "dst.bin"), qdtest::Pattern(10, 3));
}

TEST_F(FileStreamTest, ExactReadsAndWritesRaiseWhenBytesAreMissing) {
    TFileStream stream(temp / "f.bin", FileMode::CreateOrEmpty);
    const auto bytes = qdtest::Pattern(300);
    stream.WriteBuffer(bytes.data(), bytes.size());
    EXPECT_EQ(stream.Size(), 300);
    stream.Seek(0, SeekOrigin::Begin);
    std::vector<char> back(300);
    stream.ReadBuffer(back.data(), back.size());
    EXPECT_EQ(back, bytes);

    stream.Seek(-100, SeekOrigin::End);
    std::vector<char> tail(150);
    EXPECT_EQ(stream.Read(tail.data(), tail.size()), 100u); // what the system delivered
    EXPECT_EQ(stream.Read(tail.data(), tail.size()), 0u);
    stream.Seek(250, SeekOrigin::Begin);
    EXPECT_EQ(Catch<EReadError>([&] { stream.ReadBuffer(tail.data(), 51); }).message,
              "Stream read error");
}

TEST_F(FileStreamTest, CreateEmptiesAnExistingFile) {
    qdtest::WriteBytes(temp / "f.bin", qdtest::Pattern(5000));
    {
        TFileStream stream(temp / "f.bin", FileMode::CreateOrEmpty);
        EXPECT_EQ(stream.Size(), 0);
    }
    EXPECT_TRUE(qdtest::ReadBytes(temp / "f.bin").empty());
    EXPECT_EQ(GetFileAttributesA((temp / "f.bin").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
}

// Open for reading: others may read but not write, until the stream goes.
TEST_F(FileStreamTest, AnOpenStreamLetsOthersReadButNotWrite) {
    const std::string path = temp / "f.bin";
    qdtest::WriteBytes(path, qdtest::Pattern(100));
    {
        TFileStream stream(path, FileMode::OpenReadDenyWrite);
        OtherHandle writer(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
        EXPECT_FALSE(writer.Opened());
        EXPECT_EQ(writer.Error(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        OtherHandle reader(path, GENERIC_READ, FILE_SHARE_READ);
        EXPECT_TRUE(reader.Opened()) << reader.Error();
        TFileStream second(path, FileMode::OpenReadDenyWrite);
        EXPECT_EQ(second.Size(), 100);
    }
    OtherHandle exclusive(path, GENERIC_READ | GENERIC_WRITE, 0);
    EXPECT_TRUE(exclusive.Opened()) << "the stream left its handle open: " << exclusive.Error();
}

// Created or emptied: shared with nobody, until the stream goes. A new file
// and an existing one take different ways to the same handle.
TEST_F(FileStreamTest, ACreatedStreamSharesWithNobody) {
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "an existing file emptied" : "a new file");
        const std::string path = temp / (existing ? "existing.bin" : "new.bin");
        if (existing)
            qdtest::WriteBytes(path, qdtest::Pattern(100));
        {
            TFileStream stream(path, FileMode::CreateOrEmpty);
            const DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
            for (DWORD access : {DWORD{GENERIC_READ}, DWORD{GENERIC_WRITE}}) {
                OtherHandle other(path, access, shareAll);
                EXPECT_FALSE(other.Opened()) << access;
                EXPECT_EQ(other.Error(), static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << access;
            }
            EXPECT_EQ(Catch<EFOpenError>([&] {
                          TFileStream s(path, FileMode::OpenReadDenyWrite);
                      }).message,
                      FileMessage("open", path, ERROR_SHARING_VIOLATION));
        }
        OtherHandle exclusive(path, GENERIC_READ | GENERIC_WRITE, 0);
        EXPECT_TRUE(exclusive.Opened()) << "the stream left its handle open: " << exclusive.Error();
    }
}

// A stream moves its file: the moved-from one holds none (its calls fail),
// and the file is closed once, when the last owner goes.
TEST_F(FileStreamTest, AMovedStreamTakesItsFileAlong) {
    const std::string path = temp / "f.bin";
    qdtest::WriteBytes(path, qdtest::Pattern(100));
    {
        TFileStream first(path, FileMode::OpenReadDenyWrite);
        TFileStream moved(std::move(first));
        EXPECT_EQ(moved.Size(), 100);
        EXPECT_EQ(moved.FileName(), path);
        EXPECT_THROW(first.Size(), EOSError); // NOLINT(bugprone-use-after-move)
        TFileStream assigned(path, FileMode::OpenReadDenyWrite);
        assigned = std::move(moved); // its own file closes here
        EXPECT_EQ(assigned.Size(), 100);
        OtherHandle writer(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
        EXPECT_FALSE(writer.Opened()) << "the moved stream's file is still open, denying writes";
    }
    OtherHandle exclusive(path, GENERIC_READ | GENERIC_WRITE, 0);
    EXPECT_TRUE(exclusive.Opened()) << "a stream left its handle open: " << exclusive.Error();
}

TEST_F(FileStreamTest, OpenFailuresNameTheFullPathAndTheSystemReason) {
    qdtest::WriteBytes(temp / "written.bin", qdtest::Pattern(10));
    CreateDirectoryA((temp / "folder").c_str(), nullptr);
    OtherHandle writer(temp / "written.bin", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(writer.Opened());
    struct {
        std::string path;
        DWORD code;
    } cases[] = {
        {temp / "missing.bin", ERROR_FILE_NOT_FOUND},
        {temp / "no folder\\missing.bin", ERROR_PATH_NOT_FOUND},
        {temp / "folder", ERROR_ACCESS_DENIED},
        {temp / "written.bin", ERROR_SHARING_VIOLATION}, // held open for writing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const Raised r =
            Catch<EFileStreamError>([&] { TFileStream s(c.path, FileMode::OpenReadDenyWrite); });
        EXPECT_EQ(r.className, "EFOpenError");
        EXPECT_EQ(r.message, FileMessage("open", c.path, c.code));
    }
    EXPECT_FALSE(qdtest::PathExists(temp / "missing.bin"));
}

TEST_F(FileStreamTest, CreateFailuresNameTheFullPathAndTheSystemReason) {
    CreateDirectoryA((temp / "folder").c_str(), nullptr);
    const auto held = qdtest::Pattern(10, 5);
    qdtest::WriteBytes(temp / "held.bin", held);
    qdtest::WriteBytes(temp / "source.bin", held);
    OtherHandle holder(temp / "held.bin", GENERIC_READ, 0);
    ASSERT_TRUE(holder.Opened());
    TFileStream source(temp / "source.bin", FileMode::OpenReadDenyWrite);
    struct {
        std::string path;
        DWORD code;
    } cases[] = {
        {temp / "no folder\\new.bin", ERROR_PATH_NOT_FOUND},
        {temp / "folder", ERROR_ACCESS_DENIED},
        {temp / "held.bin", ERROR_SHARING_VIOLATION},   // another program holds it
        {temp / "source.bin", ERROR_SHARING_VIOLATION}, // our own reading stream holds it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const Raised r =
            Catch<EFileStreamError>([&] { TFileStream s(c.path, FileMode::CreateOrEmpty); });
        EXPECT_EQ(r.className, "EFCreateError");
        EXPECT_EQ(r.message, FileMessage("create", c.path, c.code));
    }
    EXPECT_FALSE(qdtest::DirectoryExists(temp / "no folder"));
    EXPECT_EQ(source.Size(), 10);
    EXPECT_EQ(qdtest::ReadBytes(temp / "source.bin"), held);
}

// The message shows the path made absolute, and a percent sign as typed.
TEST_F(FileStreamTest, FailureMessagesShowTheResolvedPathLiterally) {
    qdtest::CurrentFolder inTemp(temp.Path());
    char current[MAX_PATH];
    std::string base(current, GetCurrentDirectoryA(sizeof current, current));
    if (base.back() != '\\')
        base += '\\';
    EXPECT_EQ(Catch<EFCreateError>([] {
                  TFileStream s("missing\\.\\x.bin", FileMode::CreateOrEmpty);
              }).message,
              FileMessage("create", base + "missing\\x.bin", ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(Catch<EFOpenError>([] {
                  TFileStream s("100%s %d %%1.bin", FileMode::OpenReadDenyWrite);
              }).message,
              FileMessage("open", base + "100%s %d %%1.bin", ERROR_FILE_NOT_FOUND));
}

// Wine lets root write read-only files, so this means something only for an
// unprivileged user; the refusal is checked first.
TEST_F(FileStreamTest, CreateOnAReadOnlyFileRaisesCreateError) {
    const std::string path = temp / "readonly.bin";
    const auto bytes = qdtest::Pattern(20);
    qdtest::WriteBytes(path, bytes);
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    {
        OtherHandle probe(path, GENERIC_WRITE, 0);
        if (probe.Opened())
            QD_SKIP_OR_FAIL_WITHOUT_PERMISSIONS("the system lets this user write a read-only file");
    }
    const Raised r = Catch<EFileStreamError>([&] { TFileStream s(path, FileMode::CreateOrEmpty); });
    EXPECT_EQ(r.className, "EFCreateError");
    EXPECT_EQ(r.message, FileMessage("create", path, ERROR_ACCESS_DENIED));
    EXPECT_EQ(qdtest::ReadBytes(path), bytes);
}

TEST_F(FileStreamTest, SizeIsSixtyFourBitAndLeavesThePosition) {
    const std::string path = temp / "big.bin";
    const std::int64_t size = (std::int64_t{5} << 30) + 123; // past 4 GiB
    {
        OtherHandle file(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
        ASSERT_TRUE(file.Opened());
        DWORD unused = 0;
        // Sparse, so that no disk space is taken (ignored where unsupported).
        DeviceIoControl(file.Get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &unused, nullptr);
        LARGE_INTEGER end{};
        end.QuadPart = size;
        if (!SetFilePointerEx(file.Get(), end, nullptr, FILE_BEGIN) || !SetEndOfFile(file.Get()))
            GTEST_SKIP() << "the file system of the temporary folder refuses a file of " << size
                         << " bytes; let TEMP name a folder on an NTFS drive";
    }
    TFileStream stream(path, FileMode::OpenReadDenyWrite);
    EXPECT_EQ(stream.Size(), size);
    EXPECT_EQ(stream.Position(), 0);
    EXPECT_EQ(stream.Seek(size - 10, SeekOrigin::Begin), size - 10);
    EXPECT_EQ(stream.Size(), size);
    EXPECT_EQ(stream.Position(), size - 10);
}

// A UTF-16 path reaches a file the 8-bit path cannot name, with the same
// modes: opened for reading with writing denied to others, created shared with
// nobody; FileName() is its 8-bit form.
TEST_F(FileStreamTest, AUtf16PathOpensAndCreatesWhereThe8BitFormCannot) {
    UnspellableFolder folder(temp.Path());
    const std::wstring sourcePath = folder / L"source.uti";
    const std::wstring targetPath = folder / L"target.uti";
    const auto bytes = qdtest::Pattern(3 * 61440 + 7, 9);
    WriteWide(sourcePath, bytes);
    ASSERT_NE(WidePath(NarrowPath(folder.Path())), folder.Path())
        << "the code page spells the folder's name: the case shows nothing";
    // The fault this mends: the 8-bit form names no file.
    EXPECT_EQ(Catch<EFOpenError>([&] {
                  TFileStream s(NarrowPath(sourcePath), FileMode::OpenReadDenyWrite);
              }).className,
              "EFOpenError");
    {
        TFileStream source(sourcePath, FileMode::OpenReadDenyWrite);
        EXPECT_EQ(source.FileName(), NarrowPath(sourcePath));
        EXPECT_EQ(OtherOpenCode(sourcePath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE),
                  static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_EQ(OtherOpenCode(sourcePath, GENERIC_READ, FILE_SHARE_READ), 0u);

        TFileStream target(targetPath, FileMode::CreateOrEmpty);
        const DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
        EXPECT_EQ(OtherOpenCode(targetPath, GENERIC_READ, shareAll),
                  static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_EQ(target.CopyFrom(source, source.Size()), std::int64_t(bytes.size()));
    }
    TFileStream copy(targetPath, FileMode::OpenReadDenyWrite);
    std::vector<char> copied(bytes.size());
    copy.ReadBuffer(copied.data(), copied.size());
    EXPECT_EQ(copied, bytes);
    EXPECT_EQ(copy.Size(), std::int64_t(bytes.size()));
}

// The failures of a UTF-16 path name the full path in its 8-bit form, as the
// 8-bit path's failures do, with the system's reason for the UTF-16 call.
TEST_F(FileStreamTest, Utf16PathFailuresNameThe8BitFullPath) {
    UnspellableFolder folder(temp.Path());
    const std::wstring held = folder / L"held.uti";
    WriteWide(held, qdtest::Pattern(10));
    const HANDLE holder = CreateFileW(held.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const std::wstring f = folder.Path();
    struct {
        const char* what;
        std::wstring path, full;
        FileMode mode;
        const char* verb;
        DWORD code;
    } cases[] = {
        {"missing, doubled backslash", f + L"\\\\missing.uti", f + L"\\missing.uti",
         FileMode::OpenReadDenyWrite, "open", ERROR_FILE_NOT_FOUND},
        {"held for writing", held, held, FileMode::OpenReadDenyWrite, "open",
         ERROR_SHARING_VIOLATION},
        {"no such folder", f + L"\\none\\new.uti", f + L"\\none\\new.uti", FileMode::CreateOrEmpty,
         "create", ERROR_PATH_NOT_FOUND},
        {"the folder itself", f, f, FileMode::CreateOrEmpty, "create", ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Raised r = Catch<EFileStreamError>([&] { TFileStream s(c.path, c.mode); });
        EXPECT_EQ(r.className, c.mode == FileMode::CreateOrEmpty ? "EFCreateError" : "EFOpenError");
        EXPECT_EQ(r.message, FileMessage(c.verb, NarrowPath(c.full), c.code));
    }
    CloseHandle(holder);
}
