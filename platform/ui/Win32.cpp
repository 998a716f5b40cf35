#include "ui/Win32.h"

#include "runtime/Exception.h"
#include "runtime/Format.h"
#include "runtime/SysError.h"

#include <map>
#include <set>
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
    const int length = GetWindowTextLengthA(hwnd);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const int got = GetWindowTextA(hwnd, text.data(), length + 1);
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
// The one window property of ours: the window's TMessageHandler.
constexpr const char* kHandlerProp = "QuorlDezadur.Handler";
} // namespace

TMessageHandler* HandlerOf(HWND hwnd) noexcept {
    return hwnd ? static_cast<TMessageHandler*>(GetPropA(hwnd, kHandlerProp)) : nullptr;
}

void BindHandler(HWND hwnd, TMessageHandler* handler) noexcept {
    SetPropA(hwnd, kHandlerProp, handler);
}

void UnbindHandler(HWND hwnd) noexcept {
    RemovePropA(hwnd, kHandlerProp);
}

LRESULT CALLBACK HandlerWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* handler = static_cast<TMessageHandler*>(
            reinterpret_cast<const CREATESTRUCTA*>(lParam)->lpCreateParams);
        if (handler) {
            BindHandler(hwnd, handler);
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
