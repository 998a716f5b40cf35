// A program on the platform's process entry, with a comctl32.dll of our own
// beside it. A static initialiser, which the run-time runs before WinMain,
// loads comctl32 by its bare name, as the system's own DLLs load theirs on
// demand; the program's steps then end with exit code 0 when the library came
// from System32 and 1 (naming the file on stderr) when it came from anywhere
// else, such as the program's folder.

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

bool InSystem32(const std::wstring& path) {
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    const std::wstring expected = std::wstring(folder, length) + L"\\comctl32.dll";
    return CompareStringOrdinal(path.c_str(), -1, expected.c_str(), -1, TRUE) == CSTR_EQUAL;
}

} // namespace

int ProgramMain() {
    if (InSystem32(loadedBeforeWinMain))
        return 0;
    std::fprintf(stderr, "comctl32 came from %ls, not System32\n", loadedBeforeWinMain.c_str());
    return 1;
}
