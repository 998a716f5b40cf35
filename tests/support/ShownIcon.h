#pragma once
// The icon a window's caption shows for a size: its own icon if it was given
// one, else its class's, as the system looks for it.

#include <windows.h>

namespace qdtest {

inline HICON ShownIcon(HWND window, WPARAM size) {
    auto own = reinterpret_cast<HICON>(SendMessageA(window, WM_GETICON, size, 0));
    if (own)
        return own;
    auto fromClass = reinterpret_cast<HICON>(
        GetClassLongPtrA(window, size == ICON_SMALL ? GCLP_HICONSM : GCLP_HICON));
    return fromClass || size != ICON_SMALL
               ? fromClass
               : reinterpret_cast<HICON>(GetClassLongPtrA(window, GCLP_HICON));
}

} // namespace qdtest
