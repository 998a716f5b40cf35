// qd_bench_copy: one timed copy of a file, in this process, by one of three
// means, for the benchmark script:
//
//   install   what the installer window's Install action does: the source
//             opened for reading with writing denied, the target created,
//             then target.CopyFrom(source, source.Size()); both released
//   execute   the copy component: TcopyFile with Forigin, Fdestination and
//             Warning off, then Execute()
//   copyfile  the system's CopyFileA(source, target, FALSE)
//   installtwin, executetwin
//             the system calls of install and of execute, in the same order
//             with the same arguments and the same block sizes, written out
//             by hand with no stream, file layer or component between: what
//             the copies would cost with nothing of ours in the way
//   loop<N>   nothing but a loop of ReadFile and WriteFile with N-byte blocks
//             through one buffer (target created or emptied): what the
//             block size alone costs under Wine, e.g. loop65536
//
//   qd_bench_copy <install|execute|copyfile|installtwin|executetwin|loop<N>>
//                 <source> <target>
//
// The time runs from just before the first file is opened to just after the
// last one is closed. Prints: copy <means> <seconds> <bytes of the target>.
// Exit codes: 0 done, 1 the copy failed or the target has the wrong length,
// 2 bad arguments.

#include "Clock.h"
#include "Copyfile.h"
#include "runtime/Exception.h"
#include "runtime/Streams.h"

#include <windows.h>

#include "runtime/CreateOrEmpty.h" // needs <windows.h> first

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

namespace {

long long FileLength(const char* path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data))
        return -1;
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

void Install(const std::string& source, const std::string& target) {
    TFileStream from(source, FileMode::OpenReadDenyWrite);
    TFileStream to(target, FileMode::CreateOrEmpty);
    to.CopyFrom(from, from.Size());
}

bool Execute(const std::string& source, const std::string& target) {
    TcopyFile copy(nullptr);
    copy.Forigin = source;
    copy.Fdestination = target;
    copy.Warning = false;
    copy.Execute();
    if (copy.ErrorCode != 0)
        std::fprintf(stderr, "qd_bench_copy: Execute's outcome is %d\n", copy.ErrorCode);
    return copy.ErrorCode == 0;
}

// CreateFile's create-or-empty with the run-time's own order of dispositions
// (a new file first), which inlines to the two calls.
HANDLE CreateOrEmptyByHand(const char* path, DWORD access, DWORD share) {
    return CreateOrEmpty([&](DWORD disposition) {
        return CreateFileA(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    });
}

// Reads and writes `size` bytes in passes of `block` bytes and a last,
// shorter one.
bool Passes(HANDLE from, HANDLE to, char* buffer, long long size, DWORD block) {
    for (long long remaining = size; remaining > 0;) {
        const DWORD pass = remaining < block ? static_cast<DWORD>(remaining) : block;
        DWORD got = 0, put = 0;
        if (!ReadFile(from, buffer, pass, &got, nullptr) || got != pass ||
            !WriteFile(to, buffer, pass, &put, nullptr) || put != pass)
            return false;
        remaining -= pass;
    }
    return true;
}

// The Install copy's calls: the source opened for reading with writing
// denied, the target created or emptied for reading and writing, unshared,
// the source's size, 61440-byte passes through one buffer, then the target
// closed and the source.
bool InstallTwin(const char* source, const char* target) {
    const HANDLE from = CreateFileA(source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (from == INVALID_HANDLE_VALUE)
        return false;
    const HANDLE to = CreateOrEmptyByHand(target, GENERIC_READ | GENERIC_WRITE, 0);
    LARGE_INTEGER size{};
    bool ok = to != INVALID_HANDLE_VALUE && GetFileSizeEx(from, &size);
    if (ok && size.QuadPart > 0) {
        constexpr DWORD kPass = TFileStream::CopyBufferSize;
        const DWORD block = size.QuadPart < kPass ? static_cast<DWORD>(size.QuadPart) : kPass;
        const auto buffer = std::make_unique_for_overwrite<char[]>(block);
        ok = Passes(from, to, buffer.get(), size.QuadPart, block);
    }
    if (to != INVALID_HANDLE_VALUE)
        CloseHandle(to);
    CloseHandle(from);
    return ok;
}

// The copy component's calls with Warning off: the origin's attributes (its
// full name made first, as the check for a device name does), both names
// opened for their identity only (the destination's open fails when it does
// not exist yet), one 64000-byte buffer, the origin opened for reading and
// writing shared for both, its size, the destination created or emptied the
// same way, whole 64000-byte blocks and the remainder, then the origin closed
// and the destination.
bool ExecuteTwin(const char* source, const char* target) {
    char full[MAX_PATH];
    GetFullPathNameA(source, MAX_PATH, full, nullptr);
    const DWORD attributes = GetFileAttributesA(source);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    const auto identity = [](const char* path) {
        return CreateFileA(path, FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    };
    const HANDLE a = identity(source);
    if (a != INVALID_HANDLE_VALUE) {
        const HANDLE b = identity(target);
        if (b != INVALID_HANDLE_VALUE) {
            BY_HANDLE_FILE_INFORMATION ia{}, ib{};
            GetFileInformationByHandle(a, &ia);
            GetFileInformationByHandle(b, &ib);
            CloseHandle(b);
        }
        CloseHandle(a);
    }
    const std::unique_ptr<char[]> buffer(new char[TcopyFile::kBlockSize]);
    const DWORD access = GENERIC_READ | GENERIC_WRITE, share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    const HANDLE from =
        CreateFileA(source, access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (from == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(from, &size);
    HANDLE to = INVALID_HANDLE_VALUE;
    if (ok) {
        to = CreateOrEmptyByHand(target, access, share);
        ok = to != INVALID_HANDLE_VALUE &&
             Passes(from, to, buffer.get(), size.QuadPart, TcopyFile::kBlockSize);
    }
    CloseHandle(from);
    if (to != INVALID_HANDLE_VALUE)
        CloseHandle(to);
    return ok;
}

bool Loop(const char* source, const char* target, DWORD block) {
    HANDLE from =
        CreateFileA(source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE to = CreateFileA(target, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    bool ok = from != INVALID_HANDLE_VALUE && to != INVALID_HANDLE_VALUE;
    std::string buffer(block, '\0');
    DWORD got = 0, put = 0;
    while (ok && ReadFile(from, buffer.data(), block, &got, nullptr) && got > 0)
        ok = WriteFile(to, buffer.data(), got, &put, nullptr) && put == got;
    if (from != INVALID_HANDLE_VALUE)
        CloseHandle(from);
    if (to != INVALID_HANDLE_VALUE)
        CloseHandle(to);
    if (!ok)
        std::fprintf(stderr, "qd_bench_copy: the loop failed (error %lu)\n", GetLastError());
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    const std::string means = argv[1];
    const char* source = argv[2];
    const char* target = argv[3];
    const unsigned long block =
        means.rfind("loop", 0) == 0 ? std::strtoul(means.c_str() + 4, nullptr, 10) : 0;
    if (means != "install" && means != "execute" && means != "copyfile" && means != "installtwin" &&
        means != "executetwin" && (block == 0 || block > (1u << 24)))
        return 2;
    bool ok = true;
    double elapsed = 0;
    try {
        const double t0 = ClockSeconds();
        if (means == "install")
            Install(source, target);
        else if (means == "execute")
            ok = Execute(source, target);
        else if (means == "installtwin")
            ok = InstallTwin(source, target);
        else if (means == "executetwin")
            ok = ExecuteTwin(source, target);
        else if (block != 0)
            ok = Loop(source, target, static_cast<DWORD>(block));
        else if (!CopyFileA(source, target, FALSE)) {
            std::fprintf(stderr, "qd_bench_copy: CopyFileA failed (error %lu)\n", GetLastError());
            ok = false;
        }
        elapsed = ClockSeconds() - t0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qd_bench_copy: %s\n", e.what());
        return 1;
    }
    const long long length = FileLength(target);
    if (!ok || length != FileLength(source)) {
        std::fprintf(stderr, "qd_bench_copy: the target has %lld bytes\n", length);
        return 1;
    }
    std::printf("copy %s %.6f %lld\n", means.c_str(), elapsed, length);
    return 0;
}
