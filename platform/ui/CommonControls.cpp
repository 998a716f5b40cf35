#include "ui/CommonControls.h"

#include "runtime/SysError.h"

#include <windows.h>

#include <commctrl.h>

#include <string>

namespace {

using InitCommonControlsExProc = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);

// The system's library, from System32 and nowhere else: a comctl32.dll in
// the program's folder or the current one must never be taken for it.
// LOAD_LIBRARY_SEARCH_SYSTEM32 is refused (invalid parameter) on Windows 7
// without its 2011 loader update; there the full path names the same file,
// and the DLLs it loads in turn are searched for from System32 on.
HMODULE LoadFromSystem32() {
    HMODULE library = LoadLibraryExW(L"comctl32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (library || GetLastError() != ERROR_INVALID_PARAMETER)
        return library;
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return nullptr;
    return LoadLibraryExW((std::wstring(folder, length) + L"\\comctl32.dll").c_str(), nullptr,
                          LOAD_WITH_ALTERED_SEARCH_PATH);
}

// The library is never freed: the window classes it registers, and so every
// window of them, live in it until the process ends.
InitCommonControlsExProc InitProc() {
    static const InitCommonControlsExProc proc = [] {
        HMODULE library = LoadFromSystem32();
        if (!library)
            RaiseLastOSError("LoadLibrary comctl32.dll");
        FARPROC found = GetProcAddress(library, "InitCommonControlsEx");
        if (!found)
            RaiseLastOSError("GetProcAddress InitCommonControlsEx");
        // GetProcAddress gives a generic function pointer; going through
        // void(*)() says that the cast to the real type is meant.
        return reinterpret_cast<InitCommonControlsExProc>(reinterpret_cast<void (*)()>(found));
    }();
    return proc;
}

} // namespace

void NeedCommonControls(unsigned long classes) {
    static unsigned long registered = 0;
    if ((registered & classes) == classes)
        return;
    INITCOMMONCONTROLSEX icc{sizeof icc, classes};
    if (!InitProc()(&icc))
        RaiseLastOSError("InitCommonControlsEx");
    registered |= classes;
}
