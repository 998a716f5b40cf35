#include "runtime/Streams.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <new>
#include <optional>

#include "runtime/CreateOrEmpty.h"
#include "runtime/Format.h"
#include "runtime/Paths.h"
#include "runtime/SysError.h"

namespace {

constexpr const char* ReadErrorText = "Stream read error";
constexpr const char* WriteErrorText = "Stream write error";

// ReadFile and WriteFile take 32-bit counts; larger requests go in pieces.
constexpr std::size_t MaxPiece = 0x40000000;

// `fullPath`: the path made absolute, in its 8-bit form.
[[noreturn]] void RaiseFileError(bool creating, const std::string& fullPath, DWORD code) {
    if (creating)
        throw EFCreateError(
            Format("Cannot create file \"%s\". %s", {fullPath, SysErrorMessage(code)}));
    throw EFOpenError(Format("Cannot open file \"%s\". %s", {fullPath, SysErrorMessage(code)}));
}

// The same for a UTF-16 path: the message names it with every character as
// given, also those its 8-bit form cannot hold.
[[noreturn]] void RaiseFileError(bool creating, const std::wstring& fullPath, DWORD code) {
    const std::wstring reason = WideText(SysErrorMessage(code));
    if (creating)
        throw EFCreateError(Format(L"Cannot create file \"%s\". %s", {fullPath, reason}));
    throw EFOpenError(Format(L"Cannot open file \"%s\". %s", {fullPath, reason}));
}

[[noreturn]] void RaiseSystemError(const char* what) {
    const DWORD code = GetLastError();
    throw EOSError(Format("%s. %s", {what, SysErrorMessage(code)}));
}

// Opens or creates the file as `mode` says, through `create`, which takes
// CreateFile's access, sharing and disposition for the one path; on failure
// INVALID_HANDLE_VALUE with the system's code as the last error.
template <class CreateFn> HANDLE OpenHandle(FileMode mode, CreateFn create) {
    if (mode == FileMode::OpenReadDenyWrite)
        return create(GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    return CreateOrEmpty(
        [&](DWORD disposition) { return create(GENERIC_READ | GENERIC_WRITE, 0, disposition); });
}

HANDLE CreateFileOf(const std::string& path, DWORD access, DWORD share, DWORD disposition) {
    return CreateFileA(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

HANDLE CreateFileOf(const std::wstring& path, DWORD access, DWORD share, DWORD disposition) {
    return CreateFileW(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

std::string FullPathOf(const std::string& path) {
    return ExpandFileName(path);
}

std::wstring FullPathOf(const std::wstring& path) {
    return ExpandWideFileName(path);
}

// The file as `mode` says, by a path of either kind, or the open or create
// error for it.
template <class Path> HANDLE OpenOrRaise(const Path& path, FileMode mode) {
    const HANDLE h = OpenHandle(mode, [&](DWORD access, DWORD share, DWORD disposition) {
        return CreateFileOf(path, access, share, disposition);
    });
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError(); // before anything else runs
        RaiseFileError(mode == FileMode::CreateOrEmpty, FullPathOf(path), code);
    }
    return h;
}

// A UTF-16 path that must be an 8-bit one: opened by its exact 8-bit form,
// or, when the code page cannot spell it, refused as the system refuses a
// name it cannot take, the message naming it as given. Nothing is opened,
// created or emptied then.
HANDLE OpenSpelledOrRaise(const std::wstring& path, FileMode mode) {
    const std::optional<std::string> narrow = ExactNarrowPath(path);
    if (narrow)
        return OpenOrRaise(*narrow, mode);
    RaiseFileError(mode == FileMode::CreateOrEmpty, ExpandWideFileName(path), ERROR_INVALID_NAME);
}

} // namespace

TFileStream::TFileStream(const std::string& path, FileMode mode)
    : handle_(OpenOrRaise(path, mode)), fileName_(path) {}

TFileStream::TFileStream(const std::wstring& path, FileMode mode, PathSpelling spelling)
    : handle_(spelling == PathSpelling::CodePage ? OpenSpelledOrRaise(path, mode)
                                                 : OpenOrRaise(path, mode)),
      fileName_(NarrowPath(path)) {}

std::int64_t TFileStream::Size() const {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle_.Get(), &size))
        RaiseSystemError("Cannot read the size of a file");
    return size.QuadPart;
}

std::int64_t TFileStream::Position() const {
    LARGE_INTEGER zero{}, position{};
    if (!SetFilePointerEx(handle_.Get(), zero, &position, FILE_CURRENT))
        RaiseSystemError("Cannot read a file position");
    return position.QuadPart;
}

std::int64_t TFileStream::Seek(std::int64_t offset, SeekOrigin origin) {
    const DWORD method = origin == SeekOrigin::Begin     ? FILE_BEGIN
                         : origin == SeekOrigin::Current ? FILE_CURRENT
                                                         : FILE_END;
    LARGE_INTEGER distance{}, position{};
    distance.QuadPart = offset;
    if (!SetFilePointerEx(handle_.Get(), distance, &position, method))
        RaiseSystemError("Cannot move a file position");
    return position.QuadPart;
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
    auto* at = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const DWORD piece = static_cast<DWORD>(std::min(count - done, MaxPiece));
        DWORD got = 0;
        if (!ReadFile(handle_.Get(), at + done, piece, &got, nullptr))
            break;
        done += got;
        if (got < piece)
            break;
    }
    return done;
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
    const auto* at = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const DWORD piece = static_cast<DWORD>(std::min(count - done, MaxPiece));
        DWORD put = 0;
        if (!WriteFile(handle_.Get(), at + done, piece, &put, nullptr))
            break;
        done += put;
        if (put < piece)
            break;
    }
    return done;
}

void TFileStream::ReadBuffer(void* buffer, std::size_t count) {
    if (count != 0 && Read(buffer, count) != count)
        throw EReadError(ReadErrorText);
}

void TFileStream::WriteBuffer(const void* buffer, std::size_t count) {
    if (count != 0 && Write(buffer, count) != count)
        throw EWriteError(WriteErrorText);
}

std::int64_t TFileStream::CopyFrom(TFileStream& source, std::int64_t count) {
    // 0 means nothing here, not "the whole source": the caller passes the size.
    if (count <= 0)
        return 0;
    const std::size_t bufferSize = count < static_cast<std::int64_t>(CopyBufferSize)
                                       ? static_cast<std::size_t>(count)
                                       : CopyBufferSize;
    std::unique_ptr<char[]> buffer;
    try {
        buffer = std::make_unique_for_overwrite<char[]>(bufferSize); // once per copy
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
    for (std::int64_t remaining = count; remaining > 0;) {
        const std::size_t pass = remaining < static_cast<std::int64_t>(bufferSize)
                                     ? static_cast<std::size_t>(remaining)
                                     : bufferSize;
        source.ReadBuffer(buffer.get(), pass);
        WriteBuffer(buffer.get(), pass);
        remaining -= static_cast<std::int64_t>(pass);
    }
    return count;
}
