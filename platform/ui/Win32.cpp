#include "ui/Win32.h"

#include "runtime/Exception.h"
#include "runtime/Format.h"
#include "runtime/Paths.h"
#include "runtime/SysError.h"

#include <map>
#include <set>
#include <unordered_map>
#include <vector>

COLORREF ColorToRGB(TColor c) {
    if (IsSystemColor(c))
        return GetSysColor(static_cast<int>(static_cast<long long>(c) & 0xFF));
    return static_cast<COLORREF>(static_cast<long long>(c) & 0xFFFFFF);
}

HBRUSH ColorBrush(TColor c) {
    if (IsSystemColor(c))
        return GetSysColorBrush(static_cast<int>(static_cast<long long>(c) & 0xFF));
    static std::map<long long, HBRUSH> brushes;
    HBRUSH& b = brushes[static_cast<long long>(c)];
    if (!b)
        b = CreateSolidBrush(ColorToRGB(c));
    return b;
}

std::string WindowText(HWND hwnd) {
    // A UTF-16 window's text would reach us through the system's conversion,
    // which gives look-alikes for what the code page cannot spell.
    if (IsWindowUnicode(hwnd))
        return NarrowText(WideWindowText(hwnd));
    const int length = GetWindowTextLengthA(hwnd);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const int got = GetWindowTextA(hwnd, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return text;
}

std::wstring WideWindowText(HWND hwnd) {
    const int length = GetWindowTextLengthW(hwnd);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(hwnd, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return text;
}

bool OwnedBy(HWND window, HWND owner) {
    for (HWND w = window; w; w = GetWindow(w, GW_OWNER))
        if (w == owner)
            return true;
    return false;
}

[[noreturn]] void RaiseLastOSError(const std::string& what) {
    const DWORD code = GetLastError();
    throw EOSError(
        Format("%s failed (%s): %s", {what, std::to_string(code), SysErrorMessage(code)}));
}

namespace {
FailureSink failureSink = nullptr;
} // namespace

void SetFailureSink(FailureSink sink) noexcept {
    failureSink = sink;
}

void ShowFailure(const std::exception* e) noexcept {
    if (failureSink) {
        failureSink(e);
        return;
    }
    MessageBoxA(nullptr, e ? e->what() : "", nullptr, MB_OK | MB_ICONERROR);
}

namespace {
// The windows bound to an object of ours, each with the object it was bound
// to. A lookup asks nothing of the system's server. A window of our own
// classes is bound and unbound by our own window procedure, which sees its
// WM_NCCREATE and its WM_NCDESTROY: the map alone holds it exactly. A control
// of a system class can go without our knowing (with its parent, or by
// another hand), so it is also tagged with its object in its user data,
// which the system keeps in the process (a window's long values are read
// from memory the process maps, on Windows and under Wine): a destroyed
// window reads 0, and a window made later under the same handle value reads
// what its own maker stored there, never the object bound before. Windows
// belong to the thread that made them, and ours to the one GUI thread, which
// alone binds and looks up.
struct Binding {
    TMessageHandler* handler;
    bool tagged; // a system control, tagged in its user data
};

std::unordered_map<HWND, Binding>& Bound() {
    static std::unordered_map<HWND, Binding> bound;
    return bound;
}
} // namespace

TMessageHandler* HandlerOf(HWND hwnd) noexcept {
    if (!hwnd)
        return nullptr;
    auto& bound = Bound();
    const auto it = bound.find(hwnd);
    if (it == bound.end())
        return nullptr;
    const Binding& b = it->second;
    if (b.tagged &&
        reinterpret_cast<TMessageHandler*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)) != b.handler) {
        bound.erase(it); // the window went without its object's knowing
        return nullptr;
    }
    return b.handler;
}

void BindHandler(HWND hwnd, TMessageHandler* handler) {
    Bound()[hwnd] = Binding{handler, true};
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(handler));
}

void UnbindHandler(HWND hwnd) noexcept {
    // The map alone decides: a tag left behind finds nothing once the entry
    // is gone, and the window is destroyed next in every case.
    Bound().erase(hwnd);
}

LRESULT CALLBACK HandlerWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* handler = static_cast<TMessageHandler*>(
            reinterpret_cast<const CREATESTRUCTA*>(lParam)->lpCreateParams);
        if (handler) {
            try {
                Bound()[hwnd] = Binding{handler, false};
            } catch (...) {
                return FALSE; // out of memory: the window is not made
            }
            handler->WindowCreating(hwnd);
        }
    }
    TMessageHandler* handler = HandlerOf(hwnd);
    if (!handler)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY)
        UnbindHandler(hwnd); // nothing reaches the object after this one
    LRESULT result = 0;
    Guarded([&] {
        result = static_cast<LRESULT>(handler->HandleMessage(
            message, static_cast<unsigned long long>(wParam), static_cast<long long>(lParam)));
    });
    return result;
}

void RegisterWindowClassOnce(const char* name, UINT style, HBRUSH background, ClassIcons icons) {
    static std::set<std::string> registered;
    if (registered.count(name))
        return;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = &HandlerWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.hIcon = icons.big;
    wc.hIconSm = icons.small;
    wc.lpszClassName = name;
    if (!RegisterClassExA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        RaiseLastOSError(std::string("RegisterClassEx ") + name);
    registered.insert(name);
}
