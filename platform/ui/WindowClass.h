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
// Gives a window the icons it is to show (those not null): nothing where its
// class has them already, which costs the window nothing, else icons of its
// own (WM_SETICON). A class keeps the icons of its first registration, and
// windows of one class may be made for more than one owner of icons.
void GiveIcons(HWND window, ClassIcons icons);
