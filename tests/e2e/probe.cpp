// qd_probe: looks at the windows of other processes on the same desktop and
// prints what it sees as JSON lines, for the end-to-end tests. It runs under
// the same wineserver as the program under test.
//
//   qd_probe list [filters]               one line per top-level window
//   qd_probe wait [filters] <timeout_ms>  the first matching window, or exit 1
//   qd_probe click <hwnd> <child text>    posts BM_CLICK to that child
//   qd_probe keepalive                    a hidden window and a message loop
//   qd_probe taskbar                      one line per entry of the shell's
//                                         taskbar: the button, the window it
//                                         stands for and that window's caption
//   qd_probe other <caption> <x> <y> <w> <h>  another program's window: a
//                                         visible, active captioned window of
//                                         the probe's own at that place, with
//                                         a message loop, until it is closed;
//                                         prints a line each time it becomes
//                                         the active window
//   qd_probe hit <hwnd> <part>            a screen point on that part of the
//                                         window's frame (MIN, MAX, CLOSE,
//                                         CAPTION), as the window itself
//                                         answers WM_NCHITTEST, for a real
//                                         click there; exit 1 if none
//   qd_probe showasync <hwnd> <command>   ShowWindowAsync with SW_<command>
//                                         (MINIMIZE, RESTORE, ...), as another
//                                         program or a task switcher would
//   qd_probe start <command> <exe>        starts the exe as a launcher does
//                                         that asks for a show command
//                                         (STARTUPINFO.wShowWindow SW_<command>,
//                                         as a shortcut set to "Minimized"
//                                         does), prints its pid, waits for it
//                                         and exits with its exit code
//   qd_probe kill <pid>                   ends that process (exit code 1)
//   qd_probe watch [filters] <ms>         looks at the desktop as fast as it
//                                         can for that long: how many looks
//                                         found no visible taskbar entry for
//                                         a matching window, and how many no
//                                         matching window on screen (visible,
//                                         not iconic, not zero-size) and in
//                                         how many looks in a row at most, and
//                                         the captions on screen at the last
//                                         look
//   qd_probe text <text> [<face> <height>]  measures a text in a font of the
//                                         probe's own: that face at that
//                                         logical height, or else the system's
//                                         message font
//   qd_probe manifest <exe>               the DPI settings and the assembly
//                                         count of the exe's manifest, as the
//                                         system's activation context reads it
//   qd_probe modules <hwnd>               the modules loaded in the process of
//                                         that window, by file name, and the
//                                         full path of each, in the same order
//   qd_probe move <hwnd> <x> <y> [<w> <h>]  moves that window's top-left
//                                         corner there, its Z order kept, and
//                                         its size, unless one is given
//   qd_probe monitors                     one line per monitor: its rectangle,
//                                         its work area and whether primary
//
// Filters: --exe <full Windows path of the image>, --caption <text>,
// --class <name>, --visible. Rectangles are [x, y, width, height]: "rect" is
// the outer rectangle and "client" the client area, both in screen
// coordinates; a child's "pos" is relative to its parent's client area. A
// multi-line edit child also gives its "lineheight" (the font's text height as
// the control lays out its lines), a progress bar its "progress" ([low, high,
// position]). The probe is DPI-aware, so that it sees the physical pixels of
// the screen whatever the density.
// Exit codes: 0 done, 1 nothing matched (wait, click, modules), 2 bad
// arguments, 3 the system refused (modules).

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& w) {
    if (w.empty())
        return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

std::string Json(const std::wstring& w) {
    std::string out = "\"";
    for (unsigned char c : Utf8(w)) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += char(c);
            }
        }
    }
    return out + "\"";
}

std::string Hex(UINT_PTR v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "\"0x%llx\"", static_cast<unsigned long long>(v));
    return buf;
}

const char* Bool(bool b) {
    return b ? "true" : "false";
}

std::string Rect(const RECT& r) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "[%ld,%ld,%ld,%ld]", r.left, r.top, r.right - r.left,
                  r.bottom - r.top);
    return buf;
}

std::wstring ClassOf(HWND h) {
    wchar_t buf[256] = {};
    GetClassNameW(h, buf, 256);
    return buf;
}

// The stored caption; never sends a message, so a hung window cannot stall us.
std::wstring CaptionOf(HWND h) {
    wchar_t buf[1024] = {};
    InternalGetWindowText(h, buf, 1024);
    return buf;
}

// A control's text as the control itself reports it (an edit's contents, for
// instance), falling back to the stored caption when the owner does not answer.
std::wstring ControlText(HWND h) {
    DWORD_PTR len = 0;
    if (!SendMessageTimeoutW(h, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 1000, &len))
        return CaptionOf(h);
    std::wstring text(len + 1, L'\0');
    DWORD_PTR got = 0;
    if (!SendMessageTimeoutW(h, WM_GETTEXT, len + 1, reinterpret_cast<LPARAM>(text.data()),
                             SMTO_ABORTIFHUNG, 1000, &got))
        return CaptionOf(h);
    text.resize(got);
    return text;
}

std::wstring ImageOf(DWORD pid) {
    static std::map<DWORD, std::wstring> cache;
    if (auto it = cache.find(pid); it != cache.end())
        return it->second;
    std::wstring path;
    if (HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid)) {
        wchar_t buf[MAX_PATH * 2] = {};
        DWORD n = MAX_PATH * 2;
        if (QueryFullProcessImageNameW(p, 0, buf, &n))
            path.assign(buf, n);
        CloseHandle(p);
    }
    return cache[pid] = path;
}

struct Filter {
    std::wstring exe, caption, cls;
    bool visibleOnly = false;

    bool Matches(HWND h) const {
        if (visibleOnly && !IsWindowVisible(h))
            return false;
        if (!cls.empty() && ClassOf(h) != cls)
            return false;
        if (!caption.empty() && CaptionOf(h) != caption)
            return false;
        if (!exe.empty()) {
            DWORD pid = 0;
            GetWindowThreadProcessId(h, &pid);
            if (_wcsicmp(ImageOf(pid).c_str(), exe.c_str()) != 0)
                return false;
        }
        return true;
    }
};

std::vector<HWND> TopLevel(const Filter& f) {
    struct Ctx {
        const Filter* f;
        std::vector<HWND> found;
    } ctx{&f, {}};
    EnumWindows(
        [](HWND h, LPARAM lp) -> BOOL {
            auto* c = reinterpret_cast<Ctx*>(lp);
            if (c->f->Matches(h))
                c->found.push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&ctx));
    return ctx.found;
}

std::vector<HWND> Children(HWND parent) {
    std::vector<HWND> found;
    EnumChildWindows(
        parent,
        [](HWND h, LPARAM lp) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// For a multi-line edit control: the distance between the tops of its first
// two lines, which is the text height of its font.
std::string LineHeight(HWND c, const std::wstring& cls, LONG_PTR style) {
    if (_wcsicmp(cls.c_str(), L"Edit") != 0 || !(style & ES_MULTILINE))
        return {};
    DWORD_PTR second = 0, first = 0, at = 0;
    if (!SendMessageTimeoutW(c, EM_LINEINDEX, 1, 0, SMTO_ABORTIFHUNG, 1000, &second) ||
        LRESULT(second) < 0 ||
        !SendMessageTimeoutW(c, EM_POSFROMCHAR, 0, 0, SMTO_ABORTIFHUNG, 1000, &first) ||
        !SendMessageTimeoutW(c, EM_POSFROMCHAR, second, 0, SMTO_ABORTIFHUNG, 1000, &at))
        return {};
    const int y0 = short(HIWORD(first)), y1 = short(HIWORD(at));
    return ",\"lineheight\":" + std::to_string(y1 - y0);
}

// For a progress bar: its range and position, as an automation tool reads
// them to give the bar's value.
std::string Progress(HWND c, const std::wstring& cls) {
    if (_wcsicmp(cls.c_str(), PROGRESS_CLASSW) != 0)
        return {};
    DWORD_PTR low = 0, high = 0, pos = 0;
    if (!SendMessageTimeoutW(c, PBM_GETRANGE, TRUE, 0, SMTO_ABORTIFHUNG, 1000, &low) ||
        !SendMessageTimeoutW(c, PBM_GETRANGE, FALSE, 0, SMTO_ABORTIFHUNG, 1000, &high) ||
        !SendMessageTimeoutW(c, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 1000, &pos))
        return {};
    return ",\"progress\":[" + std::to_string(int(low)) + "," + std::to_string(int(high)) + "," +
           std::to_string(int(pos)) + "]";
}

std::string Describe(HWND h) {
    DWORD pid = 0;
    DWORD tid = GetWindowThreadProcessId(h, &pid);
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    GetGUIThreadInfo(tid, &gui);

    RECT outer{}, client{};
    GetWindowRect(h, &outer);
    GetClientRect(h, &client);
    MapWindowPoints(h, nullptr, reinterpret_cast<POINT*>(&client), 2);
    LONG_PTR style = GetWindowLongPtrW(h, GWL_STYLE);
    LONG_PTR exstyle = GetWindowLongPtrW(h, GWL_EXSTYLE);

    std::string s =
        "{\"hwnd\":" + Hex(UINT_PTR(h)) + ",\"pid\":" + std::to_string(pid) +
        ",\"exe\":" + Json(ImageOf(pid)) + ",\"class\":" + Json(ClassOf(h)) +
        ",\"text\":" + Json(CaptionOf(h)) + ",\"visible\":" + Bool(IsWindowVisible(h)) +
        ",\"enabled\":" + Bool(IsWindowEnabled(h)) + ",\"iconic\":" + Bool(IsIconic(h)) +
        ",\"zoomed\":" + Bool(IsZoomed(h)) + ",\"owner\":" + Hex(UINT_PTR(GetWindow(h, GW_OWNER))) +
        ",\"active\":" + Bool(gui.hwndActive == h) +
        ",\"foreground\":" + Bool(GetForegroundWindow() == h) + ",\"rect\":" + Rect(outer) +
        ",\"client\":" + Rect(client) + ",\"style\":" + Hex(UINT_PTR(DWORD(style))) +
        ",\"exstyle\":" + Hex(UINT_PTR(DWORD(exstyle))) +
        ",\"thickframe\":" + Bool(style & WS_THICKFRAME) +
        ",\"maximizebox\":" + Bool(style & WS_MAXIMIZEBOX) +
        ",\"minimizebox\":" + Bool(style & WS_MINIMIZEBOX) +
        ",\"sysmenu\":" + Bool(style & WS_SYSMENU) +
        ",\"caption\":" + Bool((style & WS_CAPTION) == WS_CAPTION) +
        ",\"vscroll\":" + Bool(style & WS_VSCROLL) + ",\"hscroll\":" + Bool(style & WS_HSCROLL) +
        ",\"children\":[";
    bool first = true;
    for (HWND c : Children(h)) {
        HWND parent = GetAncestor(c, GA_PARENT);
        RECT r{};
        GetWindowRect(c, &r);
        RECT pos = r;
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&pos), 2);
        LONG_PTR cs = GetWindowLongPtrW(c, GWL_STYLE);
        std::wstring cls = ClassOf(c);
        bool button = _wcsicmp(cls.c_str(), L"Button") == 0;
        s += std::string(first ? "" : ",") + "{\"hwnd\":" + Hex(UINT_PTR(c)) +
             ",\"parent\":" + Hex(UINT_PTR(parent)) + ",\"id\":" + std::to_string(GetDlgCtrlID(c)) +
             ",\"class\":" + Json(cls) + ",\"text\":" + Json(ControlText(c)) +
             ",\"visible\":" + Bool(IsWindowVisible(c)) +
             ",\"enabled\":" + Bool(IsWindowEnabled(c)) +
             ",\"focused\":" + Bool(gui.hwndFocus == c) + ",\"tabstop\":" + Bool(cs & WS_TABSTOP) +
             ",\"default\":" + Bool(button && (cs & 0x0F) == BS_DEFPUSHBUTTON) +
             ",\"rect\":" + Rect(r) + ",\"pos\":" + Rect(pos) +
             ",\"style\":" + Hex(UINT_PTR(DWORD(cs))) + LineHeight(c, cls, cs) + Progress(c, cls) +
             "}";
        first = false;
    }
    return s + "]}\n";
}

void Print(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

bool OnScreen(HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    return IsWindowVisible(h) && !IsIconic(h) && r.right > r.left && r.bottom > r.top;
}

int Watch(const Filter& f, DWORD milliseconds) {
    HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr);
    if (!tray) {
        std::fputs("qd_probe: no Shell_TrayWnd\n", stderr);
        return 1;
    }
    int looks = 0, noEntry = 0, noWindow = 0, run = 0, longest = 0;
    std::string last;
    const DWORD start = GetTickCount();
    do {
        bool entry = false;
        for (HWND b : Children(tray)) {
            HWND stands = reinterpret_cast<HWND>(GetWindowLongPtrW(b, GWLP_ID));
            if (stands && IsWindowVisible(b) && f.Matches(stands))
                entry = true;
        }
        bool window = false;
        last.clear();
        for (HWND h : TopLevel(f))
            if (OnScreen(h)) {
                window = true;
                last += std::string(last.empty() ? "" : ",") + Json(CaptionOf(h));
            }
        ++looks;
        noEntry += !entry;
        noWindow += !window;
        run = window ? 0 : run + 1;
        longest = std::max(longest, run);
        Sleep(1);
    } while (GetTickCount() - start < milliseconds);
    Print("{\"looks\":" + std::to_string(looks) + ",\"noentry\":" + std::to_string(noEntry) +
          ",\"nowindow\":" + std::to_string(noWindow) +
          ",\"nowindowrun\":" + std::to_string(longest) + ",\"last\":[" + last + "]}\n");
    return 0;
}

int Usage() {
    std::fputs("usage: qd_probe list [filters] | wait [filters] <timeout_ms> |\n"
               "       click <hwnd> <child text> | keepalive | taskbar |\n"
               "       other <caption> <x> <y> <w> <h> | hit <hwnd> <part> |\n"
               "       showasync <hwnd> <command> | start <command> <exe> | kill <pid> |\n"
               "       watch [filters] <ms> |\n"
               "       text <text> [<face> <height>] | manifest <exe> | modules <hwnd> |\n"
               "       move <hwnd> <x> <y> [<w> <h>] | monitors\n"
               "filters: --exe <path> --caption <text> --class <name> --visible\n",
               stderr);
    return 2;
}

// Parses the filters from args[from..]; the rest goes to `rest`.
bool ParseFilter(const std::vector<std::wstring>& args, size_t from, Filter& f,
                 std::vector<std::wstring>& rest) {
    for (size_t i = from; i < args.size(); ++i) {
        const std::wstring& a = args[i];
        if (a == L"--visible") {
            f.visibleOnly = true;
        } else if (a == L"--exe" || a == L"--caption" || a == L"--class") {
            if (++i >= args.size())
                return false;
            (a == L"--exe" ? f.exe : a == L"--caption" ? f.caption : f.cls) = args[i];
        } else {
            rest.push_back(a);
        }
    }
    return true;
}

int MeasureText(const std::vector<std::wstring>& args) {
    HFONT font = nullptr;
    if (args.size() == 5) {
        font = CreateFontW(std::wcstol(args[4].c_str(), nullptr, 10), 0, 0, 0, FW_NORMAL, FALSE,
                           FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, args[3].c_str());
    } else {
        NONCLIENTMETRICSW ncm{};
        ncm.cbSize = sizeof ncm;
        if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0))
            font = CreateFontIndirectW(&ncm.lfMessageFont);
    }
    if (!font)
        return 1;
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    LOGFONTW lf{};
    GetObjectW(font, sizeof lf, &lf);
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, args[2].c_str(), int(args[2].size()), &r,
              DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    Print("{\"dpi\":" + std::to_string(dpi) + ",\"face\":" + Json(face) +
          ",\"lfheight\":" + std::to_string(lf.lfHeight) +
          ",\"tmheight\":" + std::to_string(tm.tmHeight) + ",\"extent\":" + Rect(r) + "}\n");
    return 0;
}

std::string ActCtxSetting(HANDLE ctx, const wchar_t* ns, const wchar_t* name) {
    wchar_t buf[256] = {};
    SIZE_T written = 0;
    if (!QueryActCtxSettingsW(0, ctx, ns, name, buf, 256, &written))
        return "null";
    return Json(buf);
}

int Manifest(const std::wstring& exe) {
    ACTCTXW ac{};
    ac.cbSize = sizeof ac;
    ac.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    ac.lpSource = exe.c_str();
    ac.lpResourceName = MAKEINTRESOURCEW(1); // the manifest a process starts with
    HANDLE ctx = CreateActCtxW(&ac);
    if (ctx == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "qd_probe: CreateActCtx failed (%lu)\n", GetLastError());
        return 1;
    }
    // The detailed information carries its strings behind it: ask for the size.
    SIZE_T size = 0;
    QueryActCtxW(0, ctx, nullptr, ActivationContextDetailedInformation, nullptr, 0, &size);
    std::vector<unsigned char> buf(
        std::max<SIZE_T>(size, sizeof(ACTIVATION_CONTEXT_DETAILED_INFORMATION)));
    const auto& info = *reinterpret_cast<ACTIVATION_CONTEXT_DETAILED_INFORMATION*>(buf.data());
    const BOOL detailed = QueryActCtxW(0, ctx, nullptr, ActivationContextDetailedInformation,
                                       buf.data(), buf.size(), &size);
    Print(
        "{\"dpiAware\":" +
        ActCtxSetting(ctx, L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware") +
        ",\"dpiAwareness\":" +
        ActCtxSetting(ctx, L"http://schemas.microsoft.com/SMI/2016/WindowsSettings",
                      L"dpiAwareness") +
        ",\"assemblies\":" + (detailed ? std::to_string(info.ulAssemblyCount) : "null") + "}\n");
    ReleaseActCtx(ctx);
    return 0;
}

HWND HandleArg(const std::wstring& arg) {
    return reinterpret_cast<HWND>(std::wcstoull(arg.c_str(), nullptr, 0));
}

// A snapshot of the other process's module list, as a tool that lists the
// libraries of a process reads it.
int Modules(HWND h) {
    DWORD pid = 0;
    if (!GetWindowThreadProcessId(h, &pid))
        return 1;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid);
    if (snap == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "qd_probe: no module snapshot of %lu (%lu)\n", pid, GetLastError());
        return 3;
    }
    std::string list, paths;
    MODULEENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Module32FirstW(snap, &entry); more; more = Module32NextW(snap, &entry)) {
        // Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict, wrongly) on
        // `"," + std::string` here.
        if (!list.empty()) {
            list += ',';
            paths += ',';
        }
        list += Json(entry.szModule);
        paths += Json(entry.szExePath);
    }
    CloseHandle(snap);
    Print("{\"pid\":" + std::to_string(pid) + ",\"modules\":[" + list + "],\"paths\":[" + paths +
          "]}\n");
    return 0;
}

int KeepAlive() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QdProbeKeepAlive";
    if (!RegisterClassW(&wc))
        return 1;
    if (!CreateWindowW(wc.lpszClassName, L"qd-keepalive", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                       wc.hInstance, nullptr))
        return 1;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    return 0;
}

// The shell's taskbar: the buttons of the top-level window of class
// Shell_TrayWnd. Each button's control id is the window it stands for; its
// own text is empty (it draws that window's caption). The Start button
// stands for no window.
int Taskbar() {
    HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr);
    if (!tray) {
        std::fputs("qd_probe: no Shell_TrayWnd\n", stderr);
        return 1;
    }
    for (HWND b : Children(tray)) {
        if (_wcsicmp(ClassOf(b).c_str(), L"Button") != 0)
            continue;
        HWND stands = reinterpret_cast<HWND>(GetWindowLongPtrW(b, GWLP_ID));
        RECT r{};
        GetWindowRect(b, &r);
        DWORD pid = 0;
        if (stands)
            GetWindowThreadProcessId(stands, &pid);
        Print("{\"button\":" + Hex(UINT_PTR(b)) + ",\"window\":" + Hex(UINT_PTR(stands)) +
              ",\"exe\":" + Json(stands ? ImageOf(pid) : std::wstring()) +
              ",\"caption\":" + Json(stands ? CaptionOf(stands) : CaptionOf(b)) +
              ",\"visible\":" + Bool(IsWindowVisible(b)) + ",\"rect\":" + Rect(r) + "}\n");
    }
    return 0;
}

int OtherProgram(const std::vector<std::wstring>& args) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        static int activations = 0;
        if (m == WM_ACTIVATE && LOWORD(w) != WA_INACTIVE)
            Print("{\"activated\":" + std::to_string(++activations) + "}\n");
        if (m == WM_DESTROY)
            PostQuitMessage(0);
        return DefWindowProcW(h, m, w, l);
    };
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"QdProbeOther";
    if (!RegisterClassW(&wc))
        return 1;
    auto at = [&](size_t i) { return int(std::wcstol(args[i].c_str(), nullptr, 10)); };
    HWND w = CreateWindowW(wc.lpszClassName, args[2].c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                           at(3), at(4), at(5), at(6), nullptr, nullptr, wc.hInstance, nullptr);
    if (!w)
        return 1;
    SetForegroundWindow(w);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}

int HitPoint(const std::vector<std::wstring>& args) {
    static const std::map<std::wstring, LRESULT> parts = {
        {L"MIN", HTMINBUTTON}, {L"MAX", HTMAXBUTTON}, {L"CLOSE", HTCLOSE}, {L"CAPTION", HTCAPTION}};
    auto it = parts.find(args[3]);
    if (it == parts.end())
        return Usage();
    HWND h = reinterpret_cast<HWND>(std::wcstoull(args[2].c_str(), nullptr, 0));
    RECT outer{}, client{};
    if (!GetWindowRect(h, &outer))
        return 1;
    GetClientRect(h, &client);
    MapWindowPoints(h, nullptr, reinterpret_cast<POINT*>(&client), 2);
    // Along the middle of the caption bar, from the right: the first and last
    // points of the part give its middle.
    const int y = (outer.top + client.top) / 2;
    int first = -1, last = -1;
    for (int x = outer.right - 1; x >= outer.left; --x) {
        DWORD_PTR hit = 0;
        if (!SendMessageTimeoutW(h, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_ABORTIFHUNG, 1000,
                                 &hit))
            return 1;
        if (LRESULT(hit) == it->second) {
            if (last < 0)
                last = x;
            first = x;
        } else if (last >= 0) {
            break;
        }
    }
    if (last < 0)
        return 1;
    Print("{\"x\":" + std::to_string((first + last) / 2) + ",\"y\":" + std::to_string(y) + "}\n");
    return 0;
}

int ShowCommand(const std::wstring& name);

int ShowAsync(const std::vector<std::wstring>& args) {
    const int command = ShowCommand(args[3]);
    if (command < 0)
        return Usage();
    HWND h = reinterpret_cast<HWND>(std::wcstoull(args[2].c_str(), nullptr, 0));
    if (!IsWindow(h))
        return 1;
    ShowWindowAsync(h, command);
    return 0;
}

int Move(const std::vector<std::wstring>& args) {
    HWND h = HandleArg(args[2]);
    if (!IsWindow(h))
        return 1;
    const int x = std::stoi(args[3]), y = std::stoi(args[4]);
    if (args.size() == 7)
        return SetWindowPos(h, nullptr, x, y, std::stoi(args[5]), std::stoi(args[6]),
                            SWP_NOZORDER | SWP_NOACTIVATE)
                   ? 0
                   : 1;
    return SetWindowPos(h, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE) ? 0 : 1;
}

BOOL CALLBACK PrintMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info))
        Print("{\"rect\":" + Rect(info.rcMonitor) + ",\"work\":" + Rect(info.rcWork) +
              ",\"primary\":" + Bool(info.dwFlags & MONITORINFOF_PRIMARY) + "}\n");
    return TRUE;
}

int Monitors() {
    return EnumDisplayMonitors(nullptr, nullptr, &PrintMonitor, 0) ? 0 : 1;
}

int ShowCommand(const std::wstring& name) {
    static const std::map<std::wstring, int> commands = {{L"MINIMIZE", SW_MINIMIZE},
                                                         {L"RESTORE", SW_RESTORE},
                                                         {L"SHOW", SW_SHOW},
                                                         {L"HIDE", SW_HIDE},
                                                         {L"SHOWNA", SW_SHOWNA},
                                                         {L"SHOWNOACTIVATE", SW_SHOWNOACTIVATE},
                                                         {L"SHOWMINNOACTIVE", SW_SHOWMINNOACTIVE},
                                                         {L"SHOWNORMAL", SW_SHOWNORMAL},
                                                         {L"SHOWMINIMIZED", SW_SHOWMINIMIZED},
                                                         {L"SHOWMAXIMIZED", SW_SHOWMAXIMIZED}};
    auto it = commands.find(name);
    return it == commands.end() ? -1 : it->second;
}

int Start(const std::vector<std::wstring>& args) {
    const int show = ShowCommand(args[2]);
    if (show < 0)
        return Usage();
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = WORD(show);
    PROCESS_INFORMATION pi{};
    std::wstring command = L"\"" + args[3] + L"\"";
    if (!CreateProcessW(args[3].c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &si, &pi)) {
        std::fprintf(stderr, "qd_probe: CreateProcess failed (%lu)\n", GetLastError());
        return 3;
    }
    Print("{\"pid\":" + std::to_string(pi.dwProcessId) + "}\n");
    CloseHandle(pi.hThread);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    return int(code);
}

int Kill(const std::wstring& pid) {
    HANDLE p = OpenProcess(PROCESS_TERMINATE, FALSE, DWORD(std::wcstoul(pid.c_str(), nullptr, 10)));
    if (!p)
        return 1;
    const BOOL done = TerminateProcess(p, 1);
    CloseHandle(p);
    return done ? 0 : 3;
}

} // namespace

int main() {
    // Physical pixels, as the screenshots have them, at any density.
    SetProcessDPIAware();
    // Wide arguments: captions are compared as the system stores them.
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::wstring> args(argv, argv + argc);
    LocalFree(argv);

    if (args.size() < 2)
        return Usage();
    const std::wstring& cmd = args[1];
    if (cmd == L"keepalive")
        return KeepAlive();
    if (cmd == L"taskbar")
        return args.size() == 2 ? Taskbar() : Usage();
    if (cmd == L"other")
        return args.size() == 7 ? OtherProgram(args) : Usage();
    if (cmd == L"hit")
        return args.size() == 4 ? HitPoint(args) : Usage();
    if (cmd == L"showasync")
        return args.size() == 4 ? ShowAsync(args) : Usage();
    if (cmd == L"start")
        return args.size() == 4 ? Start(args) : Usage();
    if (cmd == L"kill")
        return args.size() == 3 ? Kill(args[2]) : Usage();
    if (cmd == L"text")
        return args.size() == 3 || args.size() == 5 ? MeasureText(args) : Usage();
    if (cmd == L"manifest")
        return args.size() == 3 ? Manifest(args[2]) : Usage();
    if (cmd == L"modules")
        return args.size() == 3 ? Modules(HandleArg(args[2])) : Usage();
    if (cmd == L"move")
        return args.size() == 5 || args.size() == 7 ? Move(args) : Usage();
    if (cmd == L"monitors")
        return args.size() == 2 ? Monitors() : Usage();

    if (cmd == L"click") {
        if (args.size() != 4)
            return Usage();
        HWND top = reinterpret_cast<HWND>(std::wcstoull(args[2].c_str(), nullptr, 0));
        for (HWND c : Children(top)) {
            if (ControlText(c) == args[3]) {
                // Posted, not sent: a click that opens a modal box would keep a sent
                // message waiting until the box is closed.
                PostMessageW(c, BM_CLICK, 0, 0);
                return 0;
            }
        }
        std::fputs("qd_probe: no child with that text\n", stderr);
        return 1;
    }

    Filter f;
    std::vector<std::wstring> rest;
    if (!ParseFilter(args, 2, f, rest))
        return Usage();

    if (cmd == L"list") {
        if (!rest.empty())
            return Usage();
        for (HWND h : TopLevel(f))
            Print(Describe(h));
        return 0;
    }
    if (cmd == L"watch") {
        if (rest.size() != 1)
            return Usage();
        return Watch(f, DWORD(std::wcstoul(rest[0].c_str(), nullptr, 10)));
    }
    if (cmd == L"wait") {
        if (rest.size() != 1)
            return Usage();
        DWORD timeout = DWORD(std::wcstoul(rest[0].c_str(), nullptr, 10));
        DWORD start = GetTickCount();
        for (;;) {
            std::vector<HWND> found = TopLevel(f);
            if (!found.empty()) {
                Print(Describe(found.front()));
                return 0;
            }
            if (GetTickCount() - start >= timeout)
                return 1;
            Sleep(50);
        }
    }
    return Usage();
}
