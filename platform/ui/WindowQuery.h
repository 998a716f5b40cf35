#pragma once
// Internal to the platform layer: what the system tells of a window, its
// text and its owners.

#include <windows.h>

#include <string>

std::string WindowText(HWND hwnd);
// Every character of a window's text.
std::wstring WideWindowText(HWND hwnd);
// Whether `window` is `owner` or owned by it, directly or through its owners.
bool OwnedBy(HWND window, HWND owner);
