#pragma once
// Untyped block file I/O in the old style: a file variable is assigned a name,
// opened, read and written in blocks of raw bytes, and closed. None of these
// operations raises. A failing step records its code in the calling thread's
// pending I/O code instead, replacing whatever was there; a step that succeeds
// leaves the code alone, and no step is skipped because an earlier one failed.
// IOResult() reads the code and clears it; InOutCheck() turns a pending code
// into an EInOutError.
//
// Codes: the operating system's error code for a refused call, and
//   100  a read delivered fewer bytes than asked for
//   101  a write took fewer bytes than given
//   103  the file is not open
//   206  the name is longer than kMaxFileName (ERROR_FILENAME_EXCED_RANGE);
//        the name is never cut to a shorter one

#include "runtime/Exception.h"
#include "runtime/Owned.h"

#include <cstdint>
#include <string>

// The longest name the file layer holds (a 260-character field with its
// terminating zero).
inline constexpr std::size_t kMaxFileName = 259;

inline constexpr int kIoReadBeyondEnd = 100;
inline constexpr int kIoDiskFull = 101;
inline constexpr int kIoFileNotOpen = 103;
inline constexpr int kIoNameTooLong = 206;

// The I/O failure: carries the code and the text for it.
class EInOutError : public Exception {
  public:
    explicit EInOutError(int code);
    const char* ClassName() const noexcept override { return "EInOutError"; }
    int ErrorCode;
};

// "File not found" for 2, ..., "I/O error <code>" for codes without a text.
std::string InOutErrorText(int code);

// True only when a file, not a folder, of that name exists; a device name
// (NUL, CON, COM1, ...) names no file.
bool FileExists(const std::string& path);

// True when both paths open (for attributes only) and name the same file on
// the same volume, however they are spelt: case, ".\" and "..\" forms, short
// names and hard links all come to the same volume serial and file index.
bool SameFile(const std::string& a, const std::string& b);

// An untyped file with records of one byte. Owns its handle: a file still
// open when the variable goes away is closed without recording anything.
class TUntypedFile {
  public:
    TUntypedFile() = default;
    ~TUntypedFile();
    TUntypedFile(const TUntypedFile&) = delete;
    TUntypedFile& operator=(const TUntypedFile&) = delete;

    bool IsOpen() const noexcept { return static_cast<bool>(handle_); }
    const std::string& Name() const noexcept { return name_; }

  private:
    friend void AssignFile(TUntypedFile&, std::string);
    friend void Reset(TUntypedFile&);
    friend void Rewrite(TUntypedFile&);
    friend std::int64_t FileSize64(TUntypedFile&);
    friend std::uint32_t BlockRead(TUntypedFile&, void*, std::uint32_t);
    friend std::uint32_t BlockWrite(TUntypedFile&, const void*, std::uint32_t);
    friend void CloseFile(TUntypedFile&);
    void Open(unsigned long disposition);
    void CloseQuietly() noexcept;

    std::string name_;
    OwnedKernelHandle handle_; // none while not open
};

// Gives the file variable its name; a file still open is closed first.
void AssignFile(TUntypedFile& f, std::string name);
// Opens an existing file for reading and writing, sharing reading and writing.
void Reset(TUntypedFile& f);
// Creates the file, or empties an existing one, for reading and writing with
// normal attributes, sharing reading and writing.
void Rewrite(TUntypedFile& f);
// The size in bytes, or -1 (recording 103 when the file is not open, or the
// system's code when it refuses the query).
std::int64_t FileSize64(TUntypedFile& f);
// One operating-system call each; they return the number of bytes moved.
std::uint32_t BlockRead(TUntypedFile& f, void* buffer, std::uint32_t count);
std::uint32_t BlockWrite(TUntypedFile& f, const void* buffer, std::uint32_t count);
// Closes the file (103 when it is not open).
void CloseFile(TUntypedFile& f);

// Reads the calling thread's pending I/O code and clears it.
int IOResult();
// When a code is pending, clears it and raises EInOutError with it.
void InOutCheck();

// Test seam: called with the requested count just before each block read or
// write reaches the system. One hook per thread; null (the default) costs a
// single test. Returns the hook it replaces.
enum class BlockTransfer { Read, Write };
using BlockTransferHook = void (*)(BlockTransfer kind, std::uint32_t count, void* context);
struct BlockTransferObserver {
    BlockTransferHook hook = nullptr;
    void* context = nullptr;
};
BlockTransferObserver SetBlockTransferObserver(BlockTransferObserver observer);
