#include "ui/CommonControls.h"

#include "ui/Win32.h"

#include <commctrl.h>

namespace {

using InitCommonControlsExProc = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);

// The library is never freed: the window classes it registers, and so every
// window of them, live in it until the process ends.
InitCommonControlsExProc InitProc() {
    static const InitCommonControlsExProc proc = [] {
        HMODULE library = LoadLibraryA("comctl32.dll");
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
