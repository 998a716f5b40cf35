#include "ui/ProgressBar.h"

#include "ui/CommonControls.h"
#include <windows.h>

#include <algorithm>
#include <commctrl.h>

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner) {
    width_ = 150;
    height_ = 16;
    SetTabStop(false);
}

// The first bar's window brings in the common-controls library; the system
// gives the bar its thin sunken edge itself.
CreateParams TProgressBar::GetCreateParams() {
    NeedCommonControls(ICC_PROGRESS_CLASS);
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
