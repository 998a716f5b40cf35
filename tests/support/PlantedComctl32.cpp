// A stand-in for the common-controls library, as an attacker would lay it
// beside the program under the system library's name (comctl32.dll): loaded
// into a process, it leaves a mark file beside itself, so that a test can
// tell whether the program took it in place of the system's.
//
// It exports the entry point the program calls and answers success, so that
// a program that took it would go on as if nothing were wrong: the mark, not
// a failure, is what shows the load. Under Wine a DLL beside the program is
// loaded in place of a builtin one only when WINEDLLOVERRIDES names it native
// first (comctl32=n,b) for that process, as Windows would load it for any DLL
// that is not a known DLL.

#include <windows.h>

#include <cwchar>

namespace {

constexpr wchar_t kMarkName[] = L"planted-comctl32-loaded.txt";

// The mark: a file beside this DLL naming the process that loaded it.
void LeaveMark(HMODULE self) {
    wchar_t path[4096];
    const DWORD length = GetModuleFileNameW(self, path, 4096);
    if (length == 0 || length >= 4096)
        return;
    wchar_t* slash = std::wcsrchr(path, L'\\');
    if (!slash || (slash - path) + 1 + std::wcslen(kMarkName) >= 4096)
        return;
    std::wcscpy(slash + 1, kMarkName);
    const HANDLE mark = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (mark == INVALID_HANDLE_VALUE)
        return;
    wchar_t process[4096];
    const DWORD got = GetModuleFileNameW(nullptr, process, 4096);
    DWORD written = 0;
    WriteFile(mark, process, got * sizeof(wchar_t), &written, nullptr);
    CloseHandle(mark);
}

} // namespace

// Names and the calling convention as the system library's; the argument's
// type is left opaque, as nothing here reads it.
extern "C" __declspec(dllexport) BOOL WINAPI InitCommonControlsEx(const void*) {
    return TRUE;
}
extern "C" __declspec(dllexport) void WINAPI InitCommonControls() {}

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        LeaveMark(self);
    return TRUE;
}
