#pragma once
// File streams: a file opened or created by path, read and written in exact
// counts, and copied from one stream into another through one bounded buffer.
// Failures are raised as the stream exceptions below; their texts are what the
// application's error box shows.

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/Exception.h"
#include "runtime/Owned.h"

QD_EXCEPTION_KIND(EStreamError, Exception);
QD_EXCEPTION_KIND(EFileStreamError, EStreamError);
// "Cannot open file "<full path>". <system text>"
QD_EXCEPTION_KIND(EFOpenError, EFileStreamError);
// "Cannot create file "<full path>". <system text>"
QD_EXCEPTION_KIND(EFCreateError, EFileStreamError);
// "Stream read error": fewer bytes arrived than were asked for.
QD_EXCEPTION_KIND(EReadError, EStreamError);
// "Stream write error": fewer bytes were taken than were given.
QD_EXCEPTION_KIND(EWriteError, EStreamError);

enum class FileMode {
    // An existing file, for reading; others may read it but not write it.
    OpenReadDenyWrite,
    // Created if absent, emptied if present; reading and writing; shared with
    // nobody while open; normal attributes.
    CreateOrEmpty,
};

enum class SeekOrigin { Begin, Current, End };

// What a UTF-16 path may hold.
enum class PathSpelling {
    // Any character: the file the system finds by the UTF-16 path.
    Any,
    // Only what the code page spells exactly, as for an 8-bit path: a path
    // with any other character is refused as a name the system cannot take
    // (ERROR_INVALID_NAME), the failure naming it as given; it is never
    // opened under a look-alike name.
    CodePage,
};

class TFileStream {
  public:
    // The size of the one buffer CopyFrom uses (smaller when the count is).
    static constexpr std::size_t CopyBufferSize = 61440;

    // Raises EFOpenError or EFCreateError when the system refuses.
    TFileStream(const std::string& path, FileMode mode);
    // The same for a path in UTF-16, which can name any file (an 8-bit path
    // only those the code page spells) unless `spelling` says otherwise. The
    // failure texts name it in UTF-16 (Exception::WideMessage) when the code
    // page cannot spell it; FileName() gives its 8-bit form.
    TFileStream(const std::wstring& path, FileMode mode, PathSpelling spelling = PathSpelling::Any);
    // Closes the file. A stream can be moved; the moved-from one holds no
    // file, and every operation on it fails.
    ~TFileStream() = default;
    TFileStream(TFileStream&&) noexcept = default;
    TFileStream& operator=(TFileStream&&) noexcept = default;

    // The path as given to the constructor (in its 8-bit form).
    const std::string& FileName() const { return fileName_; }

    // Length in bytes; the position stays where it was.
    std::int64_t Size() const;
    std::int64_t Position() const;
    // Moves the position and returns the new one.
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin);

    // Reads up to `count` bytes, in pieces the system calls can take; returns
    // how many the system delivered before the end of the file or a failed
    // call (0 when the first piece already met either).
    std::size_t Read(void* buffer, std::size_t count);
    // Writes up to `count` bytes, in the same pieces; returns how many the
    // system took before one was short or failed.
    std::size_t Write(const void* buffer, std::size_t count);
    // Exactly `count` bytes, or EReadError / EWriteError.
    void ReadBuffer(void* buffer, std::size_t count);
    void WriteBuffer(const void* buffer, std::size_t count);

    // Copies `count` bytes from the source's current position into this
    // stream at its position, through one buffer of CopyBufferSize bytes (or
    // of `count` when smaller). Each pass reads exactly min(remaining,
    // CopyBufferSize) bytes, raising EReadError if fewer arrive, then writes
    // them, raising EWriteError if fewer are taken. Returns `count`.
    // A count of 0 (or less) copies nothing: callers pass the size they want
    // copied, never 0 for "the whole source".
    std::int64_t CopyFrom(TFileStream& source, std::int64_t count);

  private:
    OwnedKernelHandle handle_;
    std::string fileName_;
};
