#include "support/FileFixture.h"

#include "runtime/Owned.h"
#include "support/Host.h"

#include <windows.h>
#include <winioctl.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace qdtest {

namespace {

HANDLE OpenOrThrow(const std::string& path, DWORD access, DWORD disposition) {
    const HANDLE h = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open " + path + " (" + std::to_string(GetLastError()) +
                                 ")");
    return h;
}

void Seek(HANDLE h, std::int64_t offset) {
    LARGE_INTEGER to;
    to.QuadPart = offset;
    if (!SetFilePointerEx(h, to, nullptr, FILE_BEGIN))
        throw std::runtime_error("cannot seek");
}

} // namespace

TempFolder::TempFolder() {
    char base[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof base, base);
    if (length == 0 || length > MAX_PATH)
        throw std::runtime_error("no temporary folder");
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string candidate = std::string(base) + "qdcp-" +
                                std::to_string(GetCurrentProcessId()) + "-" +
                                std::to_string(counter++);
        if (CreateDirectoryA(candidate.c_str(), nullptr)) {
            path_ = std::move(candidate);
            return;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // Read-only files would refuse deletion.
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        SetFileAttributesA(it->path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(path_, ec);
}

std::vector<char> Pattern(std::size_t count, unsigned seed) {
    std::vector<char> bytes(count);
    unsigned state = seed * 2654435761u + 12345u;
    for (auto& b : bytes) {
        state = state * 1103515245u + 12345u;
        b = static_cast<char>(state >> 23);
    }
    return bytes;
}

void WriteBytes(const std::string& path, const std::vector<char>& bytes) {
    const OwnedKernelHandle f(OpenOrThrow(path, GENERIC_WRITE, CREATE_ALWAYS));
    DWORD written = 0;
    if (!bytes.empty() &&
        (!WriteFile(f.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
         written != bytes.size()))
        throw std::runtime_error("short write to " + path);
}

std::vector<char> ReadBytes(const std::string& path) {
    const std::int64_t size = SizeOf(path);
    if (size < 0)
        throw std::runtime_error("cannot read " + path);
    return ReadAt(path, 0, static_cast<std::size_t>(size));
}

bool PathExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool DirectoryExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::int64_t SizeOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    return (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

void MakeSparseFile(const std::string& path, std::int64_t size) {
    const OwnedKernelHandle f(OpenOrThrow(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS));
    DWORD unused = 0;
    // Not every file system knows sparse files; those that extend without
    // allocating (as Wine's host file systems do) need no flag.
    DeviceIoControl(f.Get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &unused, nullptr);
    Seek(f.Get(), size);
    if (!SetEndOfFile(f.Get()))
        throw std::runtime_error("cannot extend " + path);
}

void WriteAt(const std::string& path, std::int64_t offset, const std::vector<char>& bytes) {
    const OwnedKernelHandle f(OpenOrThrow(path, GENERIC_WRITE, OPEN_EXISTING));
    Seek(f.Get(), offset);
    DWORD written = 0;
    if (!WriteFile(f.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size())
        throw std::runtime_error("short write to " + path);
}

std::vector<char> ReadAt(const std::string& path, std::int64_t offset, std::size_t count) {
    const OwnedKernelHandle f(OpenOrThrow(path, GENERIC_READ, OPEN_EXISTING));
    Seek(f.Get(), offset);
    std::vector<char> bytes(count);
    std::size_t done = 0;
    while (done < count) {
        DWORD got = 0;
        const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(count - done, 1 << 20));
        if (!ReadFile(f.Get(), bytes.data() + done, ask, &got, nullptr))
            throw std::runtime_error("cannot read " + path);
        if (got == 0)
            break;
        done += got;
    }
    bytes.resize(done);
    return bytes;
}

std::uint64_t FreeRoom(const std::string& folder) {
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExA(folder.c_str(), &available, nullptr, nullptr))
        return 0;
    return available.QuadPart;
}

CurrentFolder::CurrentFolder(const std::string& folder) {
    char buffer[MAX_PATH * 4];
    const DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
    if (length == 0 || length >= sizeof buffer)
        throw std::runtime_error("cannot read the current folder");
    previous_.assign(buffer, length);
    if (!SetCurrentDirectoryA(folder.c_str()))
        throw std::runtime_error("cannot enter " + folder);
}

CurrentFolder::~CurrentFolder() {
    SetCurrentDirectoryA(previous_.c_str());
}

bool PermissionsRequired() {
    const char* value = std::getenv("QD_REQUIRE_PERMISSIONS");
    return value && std::string(value) == "1";
}

bool MakeReadOnlyAndCheck(const std::string& path) {
    if (!SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY))
        throw std::runtime_error("cannot mark " + path + " read-only");
    const HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return true;
    CloseHandle(h);
    return false;
}

std::string ReadOnlyRemedy() {
    if (UnderWine())
        return "run the tests as a user other than root (Wine lets root write read-only files; "
               "scripts/test.sh runs them as an unprivileged user)";
    return "let TEMP name a folder on a local NTFS or FAT drive (Windows refuses writes to "
           "read-only files there for every user, administrators included)";
}

} // namespace qdtest
