#include "ui/Timer.h"

#include "runtime/Exception.h"
#include "runtime/SysError.h"
#include "ui/FailureBoundary.h"

#include <windows.h>

#include <map>

namespace {

// The running timers by their system timer. A tick comes as the thread's
// WM_TIMER, which the loop dispatches to TickProc; a tick of a timer that has
// been stopped or destroyed since finds nothing here and is dropped.
std::map<UINT_PTR, TTimer*>& Running() {
    static std::map<UINT_PTR, TTimer*> running;
    return running;
}

void CALLBACK TickProc(HWND, UINT, UINT_PTR id, DWORD) {
    const auto it = Running().find(id);
    if (it == Running().end())
        return;
    TTimer* timer = it->second;
    Guarded([&] { timer->Timer(); });
}

} // namespace

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
    UpdateTimer();
}

void TTimer::Loaded() {
    UpdateTimer();
}

TTimer::~TTimer() {
    // No tick may reach this object once it is gone.
    if (id_) {
        KillTimer(nullptr, static_cast<UINT_PTR>(id_));
        Running().erase(static_cast<UINT_PTR>(id_));
    }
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
    if (id_) {
        KillTimer(nullptr, static_cast<UINT_PTR>(id_));
        Running().erase(static_cast<UINT_PTR>(id_));
        id_ = 0;
    }
    if (!enabled_ || interval_ == 0 || Loading())
        return;
    const UINT_PTR id = SetTimer(nullptr, 0, interval_, TickProc);
    if (!id)
        RaiseLastOSError("SetTimer");
    Running()[id] = this;
    id_ = id;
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
