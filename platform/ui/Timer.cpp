#include "ui/Timer.h"

#include "runtime/Exception.h"
#include "ui/Win32.h"

namespace {

constexpr const char* kTimerClass = "QuorlDezadurTimer";
constexpr UINT_PTR kTimerId = 1;
// Its own property: kObjectProp is read as a TWinControl.
constexpr const char* kTimerProp = "QuorlDezadur.Timer";

LRESULT CALLBACK TimerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE)
        SetPropA(hwnd, kTimerProp, reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
    auto* timer = static_cast<TTimer*>(GetPropA(hwnd, kTimerProp));
    if (msg == WM_TIMER && wp == kTimerId && timer) {
        Guarded([&] { timer->Timer(); });
        return 0;
    }
    if (msg == WM_NCDESTROY)
        RemovePropA(hwnd, kTimerProp);
    return DefWindowProcA(hwnd, msg, wp, lp);
}

} // namespace

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {}

TTimer::~TTimer() {
    if (!window_)
        return;
    // No tick may reach this object once it is gone.
    KillTimer(window_, kTimerId);
    RemovePropA(window_, kTimerProp);
    DestroyWindow(window_);
}

void TTimer::SetEnabled(bool enabled) {
    enabled_ = enabled;
    UpdateTimer();
}

void TTimer::SetInterval(unsigned milliseconds) {
    interval_ = milliseconds;
    UpdateTimer();
}

void TTimer::Timer() {
    if (OnTimer)
        OnTimer(this);
}

// Setting the system timer again restarts the count from now.
void TTimer::UpdateTimer() {
    if (window_)
        KillTimer(window_, kTimerId);
    if (!enabled_ || interval_ == 0)
        return;
    if (!window_) {
        RegisterWindowClassOnce(kTimerClass, TimerProc, 0, nullptr);
        window_ = CreateWindowExA(0, kTimerClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleA(nullptr), this);
        if (!window_)
            RaiseLastOSError("CreateWindowEx for a timer");
    }
    if (!SetTimer(window_, kTimerId, interval_, nullptr))
        RaiseLastOSError("SetTimer");
}

const PropertyTable& TTimer::ClassProperties() {
    static const PropertyTable table(
        &TComponent::ClassProperties(),
        {Published<TTimer>("Enabled",
                           [](TTimer& t, const LayoutValue& v) { t.SetEnabled(v.AsBoolean()); }),
         Published<TTimer>("Interval",
                           [](TTimer& t, const LayoutValue& v) {
                               if (v.AsInteger() < 0 || v.AsInteger() > 0x7FFFFFFF)
                                   throw ELayoutError("expected an interval of 0 or more");
                               t.SetInterval(static_cast<unsigned>(v.AsInteger()));
                           }),
         Published<TTimer>("OnTimer", [](TTimer& t, const LayoutValue& v, LayoutContext& ctx) {
             t.OnTimer = ctx.root->FindMethod(v.AsIdentifier());
             if (!t.OnTimer)
                 throw ELayoutError("no handler \"" + v.text + "\"");
         })});
    return table;
}
