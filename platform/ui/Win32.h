#pragma once
// Internal to the platform layer: the Win32 side of the GUI classes.

#include "ui/Control.h"

#include <windows.h>

#include <string>

// The window property that maps a window of ours back to its object.
inline constexpr const char* kObjectProp = "QuorlDezadur.Object";

inline TColor SystemColor(int index) { return TColor(0x80000000LL | index); }
inline bool IsSystemColor(TColor c) { return (static_cast<long long>(c) & 0x80000000LL) != 0; }
COLORREF ColorToRGB(TColor c);
// A brush of that colour; system colours use the system's own brushes. The
// brush lives as long as the program (there are very few colours in use).
HBRUSH ColorBrush(TColor c);

std::string WindowText(HWND hwnd);
// Whether `window` is `owner` or owned by it, directly or through its owners.
bool OwnedBy(HWND window, HWND owner);
std::string WindowClassName(HWND hwnd);

// Raises EOSError with the call that failed and the system's text.
[[noreturn]] void RaiseLastOSError(const std::string& what);

// Registers a window class of ours once (the one window procedure for all of
// them is given per class), with `extraBytes` bytes of its own per window.
// The class icons are what its windows show unless given icons of their own.
struct ClassIcons {
    HICON big = nullptr, small = nullptr;
};
void RegisterWindowClassOnce(const char* name, WNDPROC proc, UINT style, HBRUSH background,
                             ClassIcons icons = {}, int extraBytes = 0);

// Runs a piece of message handling; any failure it raises goes to the
// application's error box. Nothing may unwind through a system callback.
template <class F> void Guarded(F&& f) noexcept;
void ShowFailure(const std::exception* e) noexcept;

template <class F> void Guarded(F&& f) noexcept {
    try {
        f();
    } catch (const std::exception& e) {
        ShowFailure(&e);
    } catch (...) {
        ShowFailure(nullptr);
    }
}
