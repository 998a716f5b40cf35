// qd_bench_copy: one timed copy of a file, in this process, by one of three
// means, for the benchmark script:
//
//   install   what the installer window's Install action does: the source
//             opened for reading with writing denied, the target created,
//             then target.CopyFrom(source, source.Size()); both released
//   execute   the copy component: TcopyFile with Forigin, Fdestination and
//             Warning off, then Execute()
//   copyfile  the system's CopyFileA(source, target, FALSE)
//   loop<N>   nothing but a loop of ReadFile and WriteFile with N-byte blocks
//             through one buffer (target created or emptied): what the
//             block size alone costs under Wine, e.g. loop65536
//
//   qd_bench_copy <install|execute|copyfile|loop<N>> <source> <target>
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

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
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
    if (means != "install" && means != "execute" && means != "copyfile" &&
        (block == 0 || block > (1u << 24)))
        return 2;
    bool ok = true;
    double elapsed = 0;
    try {
        const double t0 = ClockSeconds();
        if (means == "install")
            Install(source, target);
        else if (means == "execute")
            ok = Execute(source, target);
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
