#pragma once
// Internal to the platform layer: what makes a box modal to the whole
// program. Every enabled top-level window of the program, shown or hidden,
// is disabled while a box is open; afterwards exactly those are enabled
// again and the window that was active, with the control that had the
// focus, gets them back.
//
// The program's windows are the taskbar entry's window and every window it
// owns (the forms, an open box), not the thread's other windows such as the
// input method's; with no entry's window, the thread's visible windows.
// `keep` is left to the box itself: the system's message box disables its
// owner and enables it again before it goes, which is the order in which
// the system hands the activation back to the owner.

#include <windows.h>

#include <vector>

class ModalScope {
  public:
    explicit ModalScope(HWND program, HWND keep = nullptr);
    ~ModalScope() { Release(); }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

    // Enables the windows again; call before the box's window goes, so that
    // the system can hand the activation back to one of them.
    void Release();
    void RestoreFocus();

    // A window of the program made while a box is open: disabled like the
    // others until the outermost open box ends (a window made under a box
    // that itself opened under another box waits for both).
    static void TakeNewWindow(HWND window);

  private:
    static BOOL CALLBACK Collect(HWND w, LPARAM self);
    bool OfTheProgram(HWND w) const;

    HWND program_;
    HWND active_;
    HWND focus_;
    HWND keep_;
    std::vector<HWND> disabled_;
};
