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
          error_(h_ == INVALID_HANDLE_VALUE ? GetLastError() : 0) {}
    ~OtherHandle() {
        if (h_ != INVALID_HANDLE_VALUE)
            CloseHandle(h_);
    }
    OtherHandle(const OtherHandle&) = delete;
    OtherHandle& operator=(const OtherHandle&) = delete;

    bool Opened() const { return h_ != INVALID_HANDLE_VALUE; }
    DWORD Error() const { return error_; }
    HANDLE Get() const { return h_; }

  private:
    HANDLE h_;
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
    EXPECT_FALSE(DirectoryExists(temp / "no folder"));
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
            GTEST_SKIP() << "the file system refuses a file of " << size << " bytes";
    }
    TFileStream stream(path, FileMode::OpenReadDenyWrite);
    EXPECT_EQ(stream.Size(), size);
    EXPECT_EQ(stream.Position(), 0);
    EXPECT_EQ(stream.Seek(size - 10, SeekOrigin::Begin), size - 10);
    EXPECT_EQ(stream.Size(), size);
    EXPECT_EQ(stream.Position(), size - 10);
}
