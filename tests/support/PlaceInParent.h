#pragma once
// Where a child window lies in its parent's client area.

#include <windows.h>

namespace qdtest {

inline RECT PlaceInParent(HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

} // namespace qdtest
