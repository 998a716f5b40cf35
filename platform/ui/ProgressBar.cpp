#include "ui/ProgressBar.h"

#include "ui/Win32.h"

#include <algorithm>
#include <commctrl.h>

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner) {
    width_ = 150;
    height_ = 16;
    SetTabStop(false);
}

CreateParams TProgressBar::GetCreateParams() {
    static const bool registered = [] {
        INITCOMMONCONTROLSEX icc{sizeof icc, ICC_PROGRESS_CLASS};
        return InitCommonControlsEx(&icc) != FALSE;
    }();
    if (!registered)
        RaiseLastOSError("InitCommonControlsEx for the progress bar");
    CreateParams p = TWinControl::GetCreateParams();
    p.windowClass = PROGRESS_CLASSA;
    if (smooth_)
        p.style |= PBS_SMOOTH;
    return p;
}

// A layout may set Max before Min, so the two may cross for a moment.
int TProgressBar::Clamped(int position) const {
    return std::max(min_, std::min(position, max_));
}

void TProgressBar::HandleCreated() {
    // The classic look: segments (unless Smooth) in a thin sunken edge. A
    // visual style draws one smooth bar without the edge instead, and the
    // system may apply one even without a common-controls 6 manifest (Wine's
    // default theme does). So the style is turned off for this window (a
    // class list of one blank matches none) and the edge put back, which the
    // theme change may have taken away. Without uxtheme there is no style.
    using SetWindowThemeFn = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);
    static const SetWindowThemeFn setWindowTheme = []() -> SetWindowThemeFn {
        HMODULE uxtheme = LoadLibraryA("uxtheme.dll");
        FARPROC proc = uxtheme ? GetProcAddress(uxtheme, "SetWindowTheme") : nullptr;
        return reinterpret_cast<SetWindowThemeFn>(reinterpret_cast<void (*)()>(proc));
    }();
    if (setWindowTheme)
        setWindowTheme(handle_, L" ", L" ");
    SetWindowLongA(handle_, GWL_EXSTYLE, GetWindowLongA(handle_, GWL_EXSTYLE) | WS_EX_STATICEDGE);
    SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageA(handle_, PBM_SETRANGE32, static_cast<WPARAM>(min_), static_cast<LPARAM>(max_));
    SendMessageA(handle_, PBM_SETPOS, static_cast<WPARAM>(position_), 0);
}

void TProgressBar::SetRange(int min, int max) {
    min_ = min;
    max_ = max;
    position_ = Clamped(position_);
    if (handle_) {
        SendMessageA(handle_, PBM_SETRANGE32, static_cast<WPARAM>(min_), static_cast<LPARAM>(max_));
        SendMessageA(handle_, PBM_SETPOS, static_cast<WPARAM>(position_), 0);
    }
}

int TProgressBar::Position() const {
    if (handle_)
        return static_cast<int>(SendMessageA(handle_, PBM_GETPOS, 0, 0));
    return position_;
}

void TProgressBar::SetPosition(int position) {
    position_ = Clamped(position);
    if (handle_)
        SendMessageA(handle_, PBM_SETPOS, static_cast<WPARAM>(position_), 0);
}

const PropertyTable& TProgressBar::ClassProperties() {
    static const PropertyTable table(
        &TWinControl::ClassProperties(),
        {Published<TProgressBar>(
             "Min", [](TProgressBar& b, const LayoutValue& v) { b.SetRange(v.AsInt(), b.max_); }),
         Published<TProgressBar>(
             "Max", [](TProgressBar& b, const LayoutValue& v) { b.SetRange(b.min_, v.AsInt()); }),
         Published<TProgressBar>(
             "Position", [](TProgressBar& b, const LayoutValue& v) { b.SetPosition(v.AsInt()); }),
         Published<TProgressBar>(
             "Smooth", [](TProgressBar& b, const LayoutValue& v) { b.smooth_ = v.AsBoolean(); })});
    return table;
}
