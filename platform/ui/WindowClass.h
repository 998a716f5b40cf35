#pragma once
// Internal to the platform layer: the registration of our window classes.

#include <windows.h>

// Registers a window class of ours once, with HandlerWindowProc
// (WindowBinding.h) as its procedure. The class icons are what its windows
// show unless given icons of their own.
struct ClassIcons {
    HICON big = nullptr, small = nullptr;
};
void RegisterWindowClassOnce(const char* name, UINT style, HBRUSH background,
                             ClassIcons icons = {});
