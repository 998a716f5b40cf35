#include "support/Host.h"

#include "runner/RunnerCore.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cwctype>

namespace qdtest {

namespace {

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "comctl32", "comctl32.dll", "*comctl32" and a path ending in either all
// name the same DLL in an override.
bool NamesDll(std::string entry, const std::string& name) {
    entry = Lower(entry);
    while (!entry.empty() && (entry.front() == ' ' || entry.front() == '*'))
        entry.erase(entry.begin());
    while (!entry.empty() && entry.back() == ' ')
        entry.pop_back();
    const std::size_t slash = entry.find_last_of("\\/");
    if (slash != std::string::npos)
        entry.erase(0, slash + 1);
    if (entry.size() > 4 && entry.compare(entry.size() - 4, 4, ".dll") == 0)
        entry.resize(entry.size() - 4);
    return entry == Lower(name);
}

bool NativeFirst(const std::string& mode) {
    const auto first = std::find_if(mode.begin(), mode.end(), [](char c) { return c != ' '; });
    return first != mode.end() && (*first == 'n' || *first == 'N');
}

// The load order WINEDLLOVERRIDES gives the DLL ("native,builtin", "", ...),
// or nothing when it does not name it; a later entry wins, as in Wine.
bool ModeFromEnvironment(const std::string& name, std::string& mode) {
    const char* value = std::getenv("WINEDLLOVERRIDES");
    if (!value)
        return false;
    bool found = false;
    for (const auto& [dll, order] : qdrunner::ParseDllOverrides(value))
        if (NamesDll(dll, name)) {
            mode = order;
            found = true;
        }
    return found;
}

bool ModeFromRegistry(const std::string& key, const std::string& name, std::string& mode) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return false;
    bool found = false;
    for (const std::string& value : {name, "*" + name}) {
        char data[256];
        DWORD type = 0, size = sizeof data - 1;
        if (RegQueryValueExA(opened, value.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data),
                             &size) == ERROR_SUCCESS &&
            type == REG_SZ) {
            data[size] = '\0';
            mode = data;
            found = true;
            break;
        }
    }
    RegCloseKey(opened);
    return found;
}

std::string ProgramPath() {
    std::string path(32768, '\0');
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length < path.size() ? length : 0);
    return path;
}

} // namespace

bool UnderWine() {
    // ntdll is mapped into every process before any code of ours runs, so
    // this only looks it up; it never searches for or loads a file.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

void NoteBranch(const std::string& what) {
    std::string line = what;
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    std::printf("[  BRANCH  ] %s: %s\n", UnderWine() ? "wine" : "windows", line.c_str());
    std::fflush(stdout);
}

std::string FixturePath(const std::string& relative, const std::string& sourceRoot) {
    const std::string program = ProgramPath();
    const std::size_t slash = program.find_last_of('\\');
    if (slash != std::string::npos) {
        const std::string fixtures = program.substr(0, slash + 1) + "fixtures";
        const DWORD attributes = GetFileAttributesA(fixtures.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            std::string inside = relative;
            std::replace(inside.begin(), inside.end(), '/', '\\');
            return fixtures + "\\" + inside;
        }
    }
    return sourceRoot + "/" + relative;
}

bool NativeDllPreferred(const std::string& name) {
    if (!UnderWine())
        return true;
    // Wine's own order: the environment first, then the program's own
    // settings, then everyone's.
    std::string mode;
    if (ModeFromEnvironment(name, mode))
        return NativeFirst(mode);
    const std::string program = ProgramPath();
    const std::size_t slash = program.find_last_of('\\');
    const std::string exe = program.substr(slash == std::string::npos ? 0 : slash + 1);
    if (!exe.empty() &&
        ModeFromRegistry("Software\\Wine\\AppDefaults\\" + exe + "\\DllOverrides", name, mode))
        return NativeFirst(mode);
    if (ModeFromRegistry("Software\\Wine\\DllOverrides", name, mode))
        return NativeFirst(mode);
    return false;
}

std::string ForegroundMissing(void* window) {
    const HWND wanted = static_cast<HWND>(window);
    if (GetForegroundWindow() != wanted)
        SetForegroundWindow(wanted);
    // The answer comes through this thread's queue: pump it for a while.
    const ULONGLONG deadline = GetTickCount64() + 2000;
    while (GetForegroundWindow() != wanted && GetTickCount64() < deadline) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(10);
    }
    if (GetForegroundWindow() == wanted)
        return {};
    return "another program's window keeps the foreground and this process may not take it, so "
           "real key input would go there; start the tests from a console window in the "
           "foreground and leave the mouse and keyboard alone while they run";
}

std::string StoredDensityMissing() {
    const HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen)
        ReleaseDC(nullptr, screen);
    if (dpi == 96)
        return {};
    return "the screen has " + std::to_string(dpi) +
           " dots per inch and the stored pixel sizes are for 96; set the display's scale to "
           "100 % (Settings, Display, Scale) and sign in again";
}

bool IsSystemCommonControls(const std::wstring& path) {
    const auto same = [](const std::wstring& a, const std::wstring& b) {
        return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
    };
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (same(path, std::wstring(folder, length) + L"\\comctl32.dll")) {
        NoteBranch(UnderWine() ? "comctl32 from System32, the one place Wine has it"
                               : "comctl32 from System32");
        return true;
    }
    if (UnderWine())
        return false;
    // %SystemRoot%\WinSxS\<an assembly of microsoft.windows.common-controls>\comctl32.dll
    const UINT rootLength = GetSystemWindowsDirectoryW(folder, MAX_PATH);
    const std::wstring sxs = std::wstring(folder, rootLength) + L"\\WinSxS\\";
    std::wstring lower = path;
    for (auto& c : lower)
        c = static_cast<wchar_t>(towlower(c));
    const std::size_t last = path.find_last_of(L'\\');
    if (path.size() <= sxs.size() || !same(path.substr(0, sxs.size()), sxs) ||
        last == std::wstring::npos || !same(path.substr(last + 1), L"comctl32.dll") ||
        path.find(L'\\', sxs.size()) != last ||
        lower.find(L"microsoft.windows.common-controls", sxs.size()) == std::wstring::npos)
        return false;
    NoteBranch("comctl32 from its side-by-side copy in WinSxS, where Windows maps a plain load");
    return true;
}

} // namespace qdtest
