#include "ui/TaskbarEntry.h"

#include "runtime/SysError.h"
#include "ui/Form.h"
#include "ui/WindowBinding.h"
#include "ui/WindowClass.h"
#include "ui/WindowQuery.h"

#include <algorithm>
#include <utility>

namespace {

constexpr const char* kEntryClass = "QuorlDezadurApp";
constexpr UINT kActivateLast = WM_APP + 1;
// Posted to the entry's window when the last form goes, and after an error
// box: whichever loop takes it next, its handling ends an action, so the
// program looks again at what is on screen even when the hide or the failure
// came in a message sent from elsewhere.
constexpr UINT kLookAgain = WM_APP + 2;
// Posted by a form that became iconic (FormMinimized), with its window, and
// taken up once the system's minimise of it is over.
constexpr UINT kFormIconic = WM_APP + 3;

bool ThreadHasForeground() {
    const HWND foreground = GetForegroundWindow();
    return foreground && GetWindowThreadProcessId(foreground, nullptr) == GetCurrentThreadId();
}

} // namespace

TTaskbarEntry::TTaskbarEntry(TEntryHost& host, const std::string& title, HICON bigIcon,
                             HICON smallIcon)
    : host_(host) {
    const ClassIcons icons{bigIcon, smallIcon};
    RegisterWindowClassOnce(kEntryClass, 0, nullptr, icons);
    // A zero-size captioned popup: visible, it is the program's one taskbar
    // entry; the forms are owned by it and get none of their own.
    handle_ = CreateWindowExA(0, kEntryClass, title.c_str(),
                              WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 0,
                              nullptr, nullptr, GetModuleHandleA(nullptr), CreationParam(this));
    if (!handle_)
        RaiseLastOSError("CreateWindowEx for the application window");
    GiveIcons(handle_, icons);
}

TTaskbarEntry::~TTaskbarEntry() {
    if (handle_) {
        UnbindHandler(handle_); // the object is going: nothing more reaches it
        DestroyWindow(handle_);
    }
}

bool TTaskbarEntry::Visible() const noexcept {
    return IsWindowVisible(handle_) != FALSE;
}

void TTaskbarEntry::Show() {
    // A window hidden while iconic keeps that state: it shows restored
    // unless the program is minimised.
    if (!IsWindowVisible(handle_))
        ShowWindow(handle_, minimized_          ? SW_SHOWMINNOACTIVE
                            : IsIconic(handle_) ? SW_SHOWNOACTIVATE
                                                : SW_SHOWNA);
}

void TTaskbarEntry::Hide() {
    ShowWindow(handle_, SW_HIDE);
    minimized_ = false;
    hiddenByMinimize_.clear();
}

void TTaskbarEntry::StartMinimized(HWND window) {
    minimized_ = true;
    hiddenByMinimize_.assign(1, window);
}

void TTaskbarEntry::ListWithoutActivation() {
    // Windows' shell lists the entry's window as it turns visible; Wine's
    // looks again at the desktop only when a window is created, destroyed
    // or draws its activation. Told to draw itself inactive, which it is,
    // the window changes nothing on screen and Wine's shell lists it too.
    SendMessageA(handle_, WM_NCACTIVATE, FALSE, 0);
}

void TTaskbarEntry::PostLookAgain() {
    PostMessageA(handle_, kLookAgain, 0, 0);
}

void TTaskbarEntry::FormDestroyed(TForm* form) {
    if (form->HandleAllocated())
        hiddenByMinimize_.erase(
            std::remove(hiddenByMinimize_.begin(), hiddenByMinimize_.end(), form->Handle()),
            hiddenByMinimize_.end());
    if (lastActive_ == form)
        lastActive_ = nullptr;
}

void TTaskbarEntry::Minimize() {
    if (minimized_)
        return;
    HideForMinimize();
    ShowWindow(handle_, SW_MINIMIZE);
}

void TTaskbarEntry::Restore() {
    if (!minimized_)
        return;
    ShowWindow(handle_, SW_RESTORE);
    // However the entry's window got restored, its new state brings the
    // windows back (WindowStateChanged); a window still iconic stays so.
    WindowStateChanged();
}

void TTaskbarEntry::HideForMinimize() {
    // Every window of the program on screen goes: the forms, and a box open
    // over them (it comes back with them, and keeps the keyboard).
    hiddenByMinimize_ = WindowsOnScreen();
    for (HWND w : hiddenByMinimize_)
        ShowWindow(w, SW_HIDE);
    minimized_ = true;
}

// The entry's window minimised or restored by any means: the program follows
// the window's state, not the command that changed it.
void TTaskbarEntry::WindowStateChanged() {
    if (!IsWindowVisible(handle_))
        return;
    const bool iconic = IsIconic(handle_) != FALSE;
    if (iconic && !minimized_) {
        HideForMinimize();
    } else if (!iconic && minimized_) {
        minimized_ = false;
        // Only what the minimise hid comes back, never a form the program
        // hid; a form that was made iconic itself comes back restored.
        for (HWND w : hiddenByMinimize_) {
            if (!IsWindow(w))
                continue;
            const TWinControl* control = TWinControl::FromHandle(w);
            const TForm* form = control ? control->AsForm() : nullptr;
            if (form && !form->Visible())
                continue;
            ShowWindow(w, IsIconic(w) ? SW_SHOWNOACTIVATE : SW_SHOWNA);
        }
        hiddenByMinimize_.clear();
        PostMessageA(handle_, kActivateLast, 0, 0);
    }
}

// The entry's window has no size and is never maximised, whatever show
// command reaches it (the launcher's, in place of the first ShowWindow of the
// process; another program's; the entry's menu): a window of the title's
// caption would otherwise show, blank, over the desktop. Minimised, it takes
// the size the system gives an iconic window.
void TTaskbarEntry::PosChanging(void* pos) {
    auto& wp = *static_cast<WINDOWPOS*>(pos);
    const LONG_PTR style = GetWindowLongPtrA(handle_, GWL_STYLE);
    if (style & WS_MAXIMIZE) {
        // Back to a plain window where it stood before.
        SetWindowLongPtrA(handle_, GWL_STYLE, style & ~WS_MAXIMIZE);
        wp.x = restX_;
        wp.y = restY_;
        wp.flags &= ~UINT(SWP_NOMOVE | SWP_NOSIZE);
    }
    if (!(style & WS_MINIMIZE)) {
        wp.cx = wp.cy = 0;
        wp.flags &= ~UINT(SWP_NOSIZE);
    }
}

void TTaskbarEntry::PosChanged() {
    if (IsZoomed(handle_)) {
        // A system that kept the maximised state all the same: restored,
        // without taking the activation.
        ShowWindow(handle_, SW_SHOWNOACTIVATE);
        return;
    }
    RECT r{};
    if (!IsIconic(handle_) && GetWindowRect(handle_, &r)) {
        restX_ = r.left;
        restY_ = r.top;
    }
    WindowStateChanged();
}

void TTaskbarEntry::FormMinimized(TForm* form) {
    PostMessageA(handle_, kFormIconic, 0, reinterpret_cast<LPARAM>(form->Handle()));
}

// A form made iconic without our minimise (another program's ShowWindow, or
// on Windows Win+Down, Win+M, "minimise all"): an owned window minimised on
// its own would go out of reach, so it is taken as the program's minimise.
void TTaskbarEntry::FormWentIconic(HWND handle) {
    const std::vector<TForm*>& forms = host_.Forms();
    auto it = std::find_if(forms.begin(), forms.end(), [handle](TForm* f) {
        return f->HandleAllocated() && f->Handle() == handle;
    });
    if (it == forms.end() || !IsIconic(handle))
        return; // gone, or restored meanwhile
    TForm* form = *it;
    if (form->Visible() && !minimized_) {
        Minimize();
        return;
    }
    // A form the program had hidden stays hidden; with the program in its
    // entry already, the form joins what the restore brings back.
    ShowWindow(handle, SW_HIDE);
    if (form->Visible() && std::find(hiddenByMinimize_.begin(), hiddenByMinimize_.end(), handle) ==
                               hiddenByMinimize_.end())
        hiddenByMinimize_.push_back(handle);
}

std::vector<HWND> TTaskbarEntry::WindowsOnScreen() const {
    struct Search {
        HWND entry;
        std::vector<HWND> shown;
    } search{handle_, {}};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM lp) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lp);
            if (w != s->entry && OwnedBy(w, s->entry) && IsWindowVisible(w))
                s->shown.push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return std::move(search.shown);
}

HWND TTaskbarEntry::OpenModalWindow() const {
    // While a box is open every other window of the program is disabled, so
    // the box is the window of ours on screen that is enabled.
    const std::vector<HWND> shown = WindowsOnScreen();
    const auto box =
        std::find_if(shown.begin(), shown.end(), [](HWND w) { return IsWindowEnabled(w); });
    return box == shown.end() ? nullptr : *box;
}

// The program comes to the front with the form that was active last, or
// else its first form on screen.
void TTaskbarEntry::ActivateLast() {
    // Not when a window of ours took the activation meanwhile (a box that
    // closed gives it back itself).
    const HWND active = GetActiveWindow();
    if (minimized_ || (active && active != handle_))
        return;
    // The entry's window is disabled while a box is open: the program comes
    // to the front with the box, as the system does for a modal dialog, and
    // the box keeps the keyboard.
    if (!IsWindowEnabled(handle_)) {
        if (HWND box = OpenModalWindow()) {
            SetForegroundWindow(box);
            SetActiveWindow(box);
        }
        return;
    }
    TForm* target = lastActive_ && lastActive_->Visible() ? lastActive_ : nullptr;
    if (!target)
        for (TForm* f : host_.Forms())
            if (f->Visible()) {
                target = f;
                break;
            }
    if (target && IsWindowEnabled(target->Handle()))
        target->BringToFront();
}

long long TTaskbarEntry::HandleMessage(unsigned message, unsigned long long wParam,
                                       long long lParam) {
    const WPARAM wp = static_cast<WPARAM>(wParam);
    const LPARAM lp = static_cast<LPARAM>(lParam);
    switch (message) {
    case WM_SYSCOMMAND:
        switch (wp & 0xFFF0) {
        case SC_CLOSE:
            host_.EntryClosed();
            return 0;
        case SC_MINIMIZE:
            Minimize();
            return 0;
        case SC_RESTORE:
            Restore();
            return 0;
        default:
            break;
        }
        break;
    case WM_CLOSE:
        host_.EntryClosed();
        return 0;
    case WM_ENTERMENULOOP:
        // The entry's menu, opened from the taskbar. A popup menu takes the
        // keyboard, and closes on a click beside it, only when its thread
        // has the foreground; with the program minimised no window of it
        // has, and the menu would hang on the screen taking nothing.
        if (!ThreadHasForeground())
            SetForegroundWindow(handle_);
        break;
    case WM_ACTIVATE:
        if (LOWORD(wp) != WA_INACTIVE && !minimized_)
            PostMessageA(handle_, kActivateLast, 0, 0);
        return 0;
    case WM_WINDOWPOSCHANGING:
        PosChanging(reinterpret_cast<WINDOWPOS*>(lp));
        break;
    case WM_WINDOWPOSCHANGED:
        PosChanged();
        break;
    case WM_GETMINMAXINFO: {
        auto* limits = reinterpret_cast<MINMAXINFO*>(lp);
        limits->ptMaxSize = POINT{0, 0};
        limits->ptMaxPosition = POINT{restX_, restY_};
        limits->ptMinTrackSize = POINT{0, 0};
        limits->ptMaxTrackSize = POINT{0, 0};
        return 0;
    }
    case kActivateLast:
        ActivateLast();
        return 0;
    case kFormIconic:
        FormWentIconic(reinterpret_cast<HWND>(lp));
        return 0;
    case kLookAgain:
        return 0; // its handling's end is what counts (TApplication::ProcessMessage)
    case WM_QUERYENDSESSION:
        return TRUE; // never object to a log-off or shutdown
    case WM_ENDSESSION:
        if (wp)
            host_.SessionEnding();
        return 0;
    default:
        break;
    }
    return DefWindowProcA(handle_, message, wp, lp);
}
