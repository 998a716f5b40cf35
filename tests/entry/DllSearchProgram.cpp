// A program on the platform's process entry, with a comctl32.dll of our own
// beside it. A static initialiser, which the run-time runs before WinMain,
// loads comctl32 by its bare name, as the system's own DLLs load theirs on
// demand; the program's steps then end with exit code 0 when the library came
// from System32 and 1 (naming the file on stderr) when it came from anywhere
// else, such as the program's folder. Under Wine the library beside the
// program would be taken only where the process's DLL overrides prefer a
// native comctl32; without that the run would prove nothing, so it ends with
// exit code 77 (skipped) and says why on stderr.

#include "support/Host.h"
#include "ui/ProgramMain.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring ModulePath(HMODULE module) {
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(module, path.data(), DWORD(path.size()));
    path.resize(length);
    return path;
}

std::wstring LoadedFrom(const wchar_t* name) {
    const HMODULE module = LoadLibraryW(name);
    return module ? ModulePath(module) : L"(not loaded)";
}

const std::wstring loadedBeforeWinMain = LoadedFrom(L"comctl32.dll");

} // namespace

constexpr int kSkipped = 77;

int ProgramMain() {
    if (!qdtest::NativeDllPreferred("comctl32")) {
        std::fprintf(stderr, "Wine loads its own comctl32 whatever lies beside the "
                             "program; set WINEDLLOVERRIDES=comctl32=n,b for this program\n");
        return kSkipped;
    }
    qdtest::NoteBranch(qdtest::UnderWine()
                           ? "comctl32 from System32 with comctl32=n,b in effect, as Windows "
                             "would search the program's folder first"
                           : "comctl32 from System32, not the comctl32.dll beside the program "
                             "(not a known DLL, so its folder would be searched first)");
    if (qdtest::IsSystemCommonControls(loadedBeforeWinMain))
        return 0;
    std::fprintf(stderr, "comctl32 came from %ls, not System32\n", loadedBeforeWinMain.c_str());
    return 1;
}
