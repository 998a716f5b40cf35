#pragma once
// Internal to the platform layer: the Win32 side of the GUI classes.

#include "ui/Color.h"
#include "ui/MessageHandler.h"

#include <windows.h>

#include <exception>
#include <string>

COLORREF ColorToRGB(TColor c);
// A brush of that colour; system colours use the system's own brushes. The
// brush lives as long as the program (there are very few colours in use).
HBRUSH ColorBrush(TColor c);

std::string WindowText(HWND hwnd);
// Every character of a window's text.
std::wstring WideWindowText(HWND hwnd);
// Whether `window` is `owner` or owned by it, directly or through its owners.
bool OwnedBy(HWND window, HWND owner);

// Raises EOSError with the call that failed and the system's text.
[[noreturn]] void RaiseLastOSError(const std::string& what);

// The window procedure of our own window classes: a window made with a
// TMessageHandler* as its creation parameter (CreationParam) is bound to it
// at WM_NCCREATE and unbound at WM_NCDESTROY, and every message goes to it
// through Guarded().
LRESULT CALLBACK HandlerWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
inline void* CreationParam(TMessageHandler* handler) noexcept {
    return handler;
}
// The object bound to a window, or null (a window not of ours, or gone, or
// made since under the handle of one that is gone). Found in the process,
// with no round trip to the system's server. The user data (GWLP_USERDATA)
// of the system's controls we bind is the binding's.
TMessageHandler* HandlerOf(HWND hwnd) noexcept;
// Binds and unbinds a window whose procedure is the system's (a control of
// a system class), so that HandlerOf finds its object. Binding may raise
// std::bad_alloc.
void BindHandler(HWND hwnd, TMessageHandler* handler);
void UnbindHandler(HWND hwnd) noexcept;

// Registers a window class of ours once, with HandlerWindowProc as its
// procedure. The class icons are what its windows show unless given icons
// of their own.
struct ClassIcons {
    HICON big = nullptr, small = nullptr;
};
void RegisterWindowClassOnce(const char* name, UINT style, HBRUSH background,
                             ClassIcons icons = {});

// Runs a piece of message handling; any failure it raises goes to the
// application's error box. Nothing may unwind through a system callback.
template <class F> void Guarded(F&& f) noexcept;
void ShowFailure(const std::exception* e) noexcept;
// Where ShowFailure sends a failure. The process entry sets the error box
// here (ShowFailureInErrorBox, ErrorBox.h) before anything else, and so does
// a test program's main, so that this file needs nothing above it; with no
// sink set a failure shows in a plain system box.
using FailureSink = void (*)(const std::exception* e) noexcept;
void SetFailureSink(FailureSink sink) noexcept;

template <class F> void Guarded(F&& f) noexcept {
    try {
        f();
    } catch (const std::exception& e) {
        ShowFailure(&e);
    } catch (...) {
        ShowFailure(nullptr);
    }
}
