#include "runtime/FileIO.h"

#include "runtime/Format.h"
#include "runtime/Paths.h"

#include <windows.h>

#include "runtime/CreateOrEmpty.h"

namespace {

thread_local int pendingCode = 0;
thread_local BlockTransferObserver transferObserver;

void Record(int code) {
    pendingCode = code;
}

// The code of the call that just failed; never 0, so a failure always shows.
int LastErrorCode() {
    const DWORD code = GetLastError();
    return code != 0 ? static_cast<int>(code) : ERROR_GEN_FAILURE;
}

void Notify(BlockTransfer kind, std::uint32_t count) {
    if (transferObserver.hook)
        transferObserver.hook(kind, count, transferObserver.context);
}

bool FitsFileLayer(const std::string& name) {
    return name.size() <= kMaxFileName;
}

// A name that the system takes for a device (NUL, CON, COM1, also with an
// extension or in a folder) resolves to "\\.\<device>": no file has it.
bool NamesADevice(const std::string& path) {
    const std::string full = ExpandFileName(path);
    return full.rfind("\\\\.\\", 0) == 0 && full.find('\\', 4) == std::string::npos;
}

// A handle that can only read attributes: it neither needs nor disturbs any
// sharing, so a file that another process holds exclusively still opens.
HANDLE OpenForIdentity(const std::string& path) {
    if (!FitsFileLayer(path))
        return INVALID_HANDLE_VALUE;
    return CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

} // namespace

std::string InOutErrorText(int code) {
    switch (code) {
    case 2:
        return "File not found";
    case 3:
        return "Invalid filename";
    case 4:
        return "Too many open files";
    case 5:
        return "File access denied";
    case 100:
        return "Read beyond end of file";
    case 101:
        return "Disk full";
    case 106:
        return "Invalid numeric input";
    default:
        return Format("I/O error %d", {std::to_string(code)});
    }
}

EInOutError::EInOutError(int code) : Exception(InOutErrorText(code)), ErrorCode(code) {}

bool FileExists(const std::string& path) {
    if (!FitsFileLayer(path) || NamesADevice(path))
        return false;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool SameFile(const std::string& a, const std::string& b) {
    const OwnedKernelHandle ha{OpenForIdentity(a)};
    if (!ha)
        return false;
    const OwnedKernelHandle hb{OpenForIdentity(b)};
    if (!hb)
        return false;
    BY_HANDLE_FILE_INFORMATION ia{}, ib{};
    if (!GetFileInformationByHandle(ha.Get(), &ia) || !GetFileInformationByHandle(hb.Get(), &ib))
        return false;
    return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

TUntypedFile::~TUntypedFile() {
    CloseQuietly();
}

void TUntypedFile::CloseQuietly() noexcept {
    handle_.Reset();
}

void TUntypedFile::Open(unsigned long disposition) {
    CloseQuietly();
    if (!FitsFileLayer(name_)) {
        Record(kIoNameTooLong);
        return;
    }
    const auto create = [&](DWORD how) {
        return CreateFileA(name_.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, how, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    };
    const HANDLE h = disposition == CREATE_ALWAYS ? CreateOrEmpty(create) : create(disposition);
    if (h == INVALID_HANDLE_VALUE) {
        Record(LastErrorCode());
        return;
    }
    handle_.Reset(h);
}

void AssignFile(TUntypedFile& f, std::string name) {
    f.CloseQuietly();
    f.name_ = std::move(name);
}

void Reset(TUntypedFile& f) {
    f.Open(OPEN_EXISTING);
}

void Rewrite(TUntypedFile& f) {
    f.Open(CREATE_ALWAYS);
}

std::int64_t FileSize64(TUntypedFile& f) {
    if (!f.handle_) {
        Record(kIoFileNotOpen);
        return -1;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(f.handle_.Get(), &size)) {
        Record(LastErrorCode());
        return -1;
    }
    return size.QuadPart;
}

std::uint32_t BlockRead(TUntypedFile& f, void* buffer, std::uint32_t count) {
    if (!f.handle_) {
        Record(kIoFileNotOpen);
        return 0;
    }
    Notify(BlockTransfer::Read, count);
    DWORD got = 0;
    if (!ReadFile(f.handle_.Get(), buffer, count, &got, nullptr)) {
        Record(LastErrorCode());
        return got;
    }
    if (got < count)
        Record(kIoReadBeyondEnd);
    return got;
}

std::uint32_t BlockWrite(TUntypedFile& f, const void* buffer, std::uint32_t count) {
    if (!f.handle_) {
        Record(kIoFileNotOpen);
        return 0;
    }
    Notify(BlockTransfer::Write, count);
    DWORD put = 0;
    if (!WriteFile(f.handle_.Get(), buffer, count, &put, nullptr)) {
        Record(LastErrorCode());
        return put;
    }
    if (put < count)
        Record(kIoDiskFull);
    return put;
}

void CloseFile(TUntypedFile& f) {
    if (!f.handle_) {
        Record(kIoFileNotOpen);
        return;
    }
    if (!CloseHandle(f.handle_.Take()))
        Record(LastErrorCode());
}

int IOResult() {
    const int code = pendingCode;
    pendingCode = 0;
    return code;
}

void InOutCheck() {
    if (const int code = IOResult())
        throw EInOutError(code);
}

BlockTransferObserver SetBlockTransferObserver(BlockTransferObserver observer) {
    const BlockTransferObserver previous = transferObserver;
    transferObserver = observer;
    return previous;
}
