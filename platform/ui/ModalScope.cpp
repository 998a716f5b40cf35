#include "ui/ModalScope.h"

#include "ui/Win32.h"

ModalScope::ModalScope(HWND program, HWND keep)
    : program_(program), active_(GetActiveWindow()), focus_(GetFocus()), keep_(keep) {
    EnumThreadWindows(GetCurrentThreadId(), &ModalScope::Collect, reinterpret_cast<LPARAM>(this));
    for (HWND w : disabled_)
        EnableWindow(w, FALSE);
}

void ModalScope::Release() {
    for (HWND w : disabled_)
        if (IsWindow(w))
            EnableWindow(w, TRUE);
    disabled_.clear();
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
