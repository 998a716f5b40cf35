#include "ui/WindowClass.h"

#include "runtime/SysError.h"
#include "ui/WindowBinding.h"

#include <set>
#include <string>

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

void GiveIcons(HWND window, ClassIcons icons) {
    const auto give = [window](HICON icon, int classIndex, WPARAM size) {
        if (icon && reinterpret_cast<HICON>(GetClassLongPtrA(window, classIndex)) != icon)
            SendMessageA(window, WM_SETICON, size, reinterpret_cast<LPARAM>(icon));
    };
    give(icons.big, GCLP_HICON, ICON_BIG);
    give(icons.small, GCLP_HICONSM, ICON_SMALL);
}
