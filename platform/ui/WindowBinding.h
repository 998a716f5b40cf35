#pragma once
// Internal to the platform layer: the binding of windows to the objects that
// handle their messages.

#include "ui/MessageHandler.h"

#include <windows.h>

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
