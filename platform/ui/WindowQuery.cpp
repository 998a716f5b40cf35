#include "ui/WindowQuery.h"

#include "runtime/Paths.h"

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
