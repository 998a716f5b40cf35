#include "ui/ModalScope.h"

#include "ui/WindowQuery.h"
#include "ui/FailureBoundary.h"

#include <algorithm>

namespace {
// The scopes not yet released, outermost first; all on the one GUI thread.
std::vector<ModalScope*>& OpenScopes() {
    static std::vector<ModalScope*> open;
    return open;
}
} // namespace

ModalScope::ModalScope(HWND program, HWND keep)
    : program_(program), active_(GetActiveWindow()), focus_(GetFocus()), keep_(keep) {
    OpenScopes().push_back(this); // first: nothing is disabled if this cannot be kept
    EnumThreadWindows(GetCurrentThreadId(), &ModalScope::Collect, reinterpret_cast<LPARAM>(this));
    for (HWND w : disabled_)
        EnableWindow(w, FALSE);
}

void ModalScope::Release() {
    auto& open = OpenScopes();
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
    for (HWND w : disabled_)
        if (IsWindow(w))
            EnableWindow(w, TRUE);
    disabled_.clear();
}

void ModalScope::TakeNewWindow(HWND window) {
    auto& open = OpenScopes();
    if (open.empty() || !window || !IsWindowEnabled(window))
        return;
    ModalScope* outermost = open.front();
    outermost->disabled_.push_back(window);
    EnableWindow(window, FALSE);
}

void ModalScope::RestoreFocus() {
    if (active_ && IsWindow(active_) && IsWindowVisible(active_))
        SetActiveWindow(active_);
    if (focus_ && IsWindow(focus_) && IsWindowVisible(focus_))
        SetFocus(focus_);
}

BOOL CALLBACK ModalScope::Collect(HWND w, LPARAM self) {
    Guarded([&] {
        auto* scope = reinterpret_cast<ModalScope*>(self);
        if (w != scope->keep_ && scope->OfTheProgram(w) && IsWindowEnabled(w))
            scope->disabled_.push_back(w);
    });
    return TRUE;
}

bool ModalScope::OfTheProgram(HWND w) const {
    if (!program_)
        return IsWindowVisible(w) != FALSE;
    return OwnedBy(w, program_);
}
