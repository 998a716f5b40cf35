// qd_probe: looks at the windows of other processes on the same desktop and
// prints what it sees as JSON lines, for the end-to-end tests. It runs under
// the same wineserver as the program under test.
//
//   qd_probe list [filters]               one line per top-level window
//   qd_probe wait [filters] <timeout_ms>  the first matching window, or exit 1
//   qd_probe click <hwnd> <child text>    posts BM_CLICK to that child
//   qd_probe keepalive                    a hidden window and a message loop
//
// Filters: --exe <full Windows path of the image>, --caption <text>,
// --class <name>, --visible. Rectangles are [x, y, width, height]: "rect" is
// the outer rectangle and "client" the client area, both in screen
// coordinates; a child's "pos" is relative to its parent's client area.
// Exit codes: 0 done, 1 nothing matched (wait, click), 2 bad arguments.

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

std::string Json(const std::wstring& w) {
  std::string out = "\"";
  for (unsigned char c : Utf8(w)) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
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

const char* Bool(bool b) { return b ? "true" : "false"; }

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
  if (auto it = cache.find(pid); it != cache.end()) return it->second;
  std::wstring path;
  if (HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid)) {
    wchar_t buf[MAX_PATH * 2] = {};
    DWORD n = MAX_PATH * 2;
    if (QueryFullProcessImageNameW(p, 0, buf, &n)) path.assign(buf, n);
    CloseHandle(p);
  }
  return cache[pid] = path;
}

struct Filter {
  std::wstring exe, caption, cls;
  bool visibleOnly = false;

  bool Matches(HWND h) const {
    if (visibleOnly && !IsWindowVisible(h)) return false;
    if (!cls.empty() && ClassOf(h) != cls) return false;
    if (!caption.empty() && CaptionOf(h) != caption) return false;
    if (!exe.empty()) {
      DWORD pid = 0;
      GetWindowThreadProcessId(h, &pid);
      if (_wcsicmp(ImageOf(pid).c_str(), exe.c_str()) != 0) return false;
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
        if (c->f->Matches(h)) c->found.push_back(h);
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

  std::string s = "{\"hwnd\":" + Hex(UINT_PTR(h)) + ",\"pid\":" + std::to_string(pid) +
                  ",\"exe\":" + Json(ImageOf(pid)) + ",\"class\":" + Json(ClassOf(h)) +
                  ",\"text\":" + Json(CaptionOf(h)) + ",\"visible\":" + Bool(IsWindowVisible(h)) +
                  ",\"enabled\":" + Bool(IsWindowEnabled(h)) +
                  ",\"iconic\":" + Bool(IsIconic(h)) +
                  ",\"owner\":" + Hex(UINT_PTR(GetWindow(h, GW_OWNER))) +
                  ",\"active\":" + Bool(gui.hwndActive == h) +
                  ",\"foreground\":" + Bool(GetForegroundWindow() == h) +
                  ",\"rect\":" + Rect(outer) + ",\"client\":" + Rect(client) +
                  ",\"style\":" + Hex(UINT_PTR(DWORD(style))) +
                  ",\"exstyle\":" + Hex(UINT_PTR(DWORD(exstyle))) +
                  ",\"thickframe\":" + Bool(style & WS_THICKFRAME) +
                  ",\"maximizebox\":" + Bool(style & WS_MAXIMIZEBOX) +
                  ",\"minimizebox\":" + Bool(style & WS_MINIMIZEBOX) +
                  ",\"sysmenu\":" + Bool(style & WS_SYSMENU) +
                  ",\"caption\":" + Bool((style & WS_CAPTION) == WS_CAPTION) +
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
         ",\"visible\":" + Bool(IsWindowVisible(c)) + ",\"enabled\":" + Bool(IsWindowEnabled(c)) +
         ",\"focused\":" + Bool(gui.hwndFocus == c) + ",\"tabstop\":" + Bool(cs & WS_TABSTOP) +
         ",\"default\":" + Bool(button && (cs & 0x0F) == BS_DEFPUSHBUTTON) +
         ",\"rect\":" + Rect(r) + ",\"pos\":" + Rect(pos) +
         ",\"style\":" + Hex(UINT_PTR(DWORD(cs))) + "}";
    first = false;
  }
  return s + "]}\n";
}

void Print(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

int Usage() {
  std::fputs(
      "usage: qd_probe list [filters] | wait [filters] <timeout_ms> |\n"
      "       click <hwnd> <child text> | keepalive\n"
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
      if (++i >= args.size()) return false;
      (a == L"--exe" ? f.exe : a == L"--caption" ? f.caption : f.cls) = args[i];
    } else {
      rest.push_back(a);
    }
  }
  return true;
}

int KeepAlive() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"QdProbeKeepAlive";
  if (!RegisterClassW(&wc)) return 1;
  if (!CreateWindowW(wc.lpszClassName, L"qd-keepalive", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                     wc.hInstance, nullptr))
    return 1;
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}

}  // namespace

int main() {
  // Wide arguments: captions are compared as the system stores them.
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::wstring> args(argv, argv + argc);
  LocalFree(argv);

  if (args.size() < 2) return Usage();
  const std::wstring& cmd = args[1];
  if (cmd == L"keepalive") return KeepAlive();

  if (cmd == L"click") {
    if (args.size() != 4) return Usage();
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
  if (!ParseFilter(args, 2, f, rest)) return Usage();

  if (cmd == L"list") {
    if (!rest.empty()) return Usage();
    for (HWND h : TopLevel(f)) Print(Describe(h));
    return 0;
  }
  if (cmd == L"wait") {
    if (rest.size() != 1) return Usage();
    DWORD timeout = DWORD(std::wcstoul(rest[0].c_str(), nullptr, 10));
    DWORD start = GetTickCount();
    for (;;) {
      std::vector<HWND> found = TopLevel(f);
      if (!found.empty()) {
        Print(Describe(found.front()));
        return 0;
      }
      if (GetTickCount() - start >= timeout) return 1;
      Sleep(50);
    }
  }
  return Usage();
}
