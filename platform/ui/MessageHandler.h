#pragma once
// The object of ours behind a window: a form, the application's window, a
// box, or a control of a system class. The one window procedure of our own
// window classes binds the object at WM_NCCREATE (it comes as the creation
// parameter), hands it every message behind the system boundary and unbinds
// it at WM_NCDESTROY; a control of a system class is bound once its window
// exists. The loop and TWinControl::FromHandle ask the bound object what it
// is, so a box or the application's window is never taken for a control.

struct HWND__;
class TWinControl;

class TMessageHandler {
  public:
    virtual ~TMessageHandler() = default;

    // One message for the window; what it raises goes to the error box.
    virtual long long HandleMessage(unsigned message, unsigned long long wParam,
                                    long long lParam) = 0;
    // The window is being made; the first thing the handler hears of it.
    virtual void WindowCreating(HWND__* handle) noexcept = 0;
    // The control this object is, if it is one.
    virtual TWinControl* AsControl() noexcept { return nullptr; }
};
