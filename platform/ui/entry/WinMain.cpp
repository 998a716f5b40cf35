// The process entry.
//
// QdProcessStart is the image's entry point (the link option comes with this
// library, platform/CMakeLists.txt): it restricts the DLL search before the
// C and C++ run-time start, and so before every static initialiser of the
// program and of the libraries linked into it, then hands over to the
// run-time's own start-up, which calls WinMain.
//
// WinMain: failures in message handling go to the error box from the start;
// the application object exists before the program's own steps run; a
// failure that escapes them (while the forms are being created) gets the
// start-up failure box and exit code 1.
#include "ui/Application.h"
#include "ui/ErrorBox.h"
#include "ui/ProgramMain.h"
#include "ui/FailureBoundary.h"

#include <windows.h>

#include <exception>
#include <stdexcept>
#include <memory>

namespace {

// By default the system looks for a DLL named without a folder in the
// program's own folder before System32, for every DLL that is not a known
// DLL, and so do the system's own DLLs when they load others on demand. A
// DLL lying beside the program (a zip unpacked into Downloads) would be
// taken in place of the system's. From here on only System32 is searched.
//
// SetDefaultDllDirectories is missing on Windows 7 without its 2011 loader
// update, so it is looked up; SetDllDirectory("") there at least takes the
// current folder out of the search.
void RestrictDllSearch() {
    using SetDefaultDllDirectoriesProc = BOOL(WINAPI*)(DWORD);
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const FARPROC found = kernel ? GetProcAddress(kernel, "SetDefaultDllDirectories") : nullptr;
    if (found) {
        // GetProcAddress gives a generic function pointer; going through
        // void(*)() says that the cast to the real type is meant.
        const auto setDefault =
            reinterpret_cast<SetDefaultDllDirectoriesProc>(reinterpret_cast<void (*)()>(found));
        if (setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32))
            return;
    }
    SetDllDirectoryW(L"");
}

} // namespace

// The run-time's entry for a GUI program, which the linker would have made
// the image's entry point.
#if defined(_MSC_VER)
extern "C" DWORD WinMainCRTStartup(void*);
extern "C" DWORD QdProcessStart(void* peb) {
    RestrictDllSearch();
    return WinMainCRTStartup(peb);
}
#else
extern "C" int WinMainCRTStartup();
extern "C" int QdProcessStart() {
    RestrictDllSearch();
    return WinMainCRTStartup();
}
#endif

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    SetFailureSink(&ShowFailureInErrorBox);
    std::unique_ptr<TApplication> app;
    try {
        app = std::make_unique<TApplication>();
        return ProgramMain();
    } catch (const std::exception& e) {
        ShowStartupFailure(e);
    } catch (...) {
        ShowStartupFailure(std::runtime_error("unknown failure"));
    }
    return 1;
}
