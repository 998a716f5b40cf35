#include "ui/Application.h"

#include "runtime/Paths.h"
#include "ui/Form.h"
#include "ui/StandardClasses.h"
#include "ui/Win32.h"

#include <algorithm>
#include <utility>

TApplication* Application = nullptr;

namespace {

constexpr const char* kAppClass = "QuorlDezadurApp";
constexpr UINT kActivateLast = WM_APP + 1;
// Posted to the entry's window when the last form goes, and after an error
// box: whichever loop takes it next, its handling ends an action, so the
// program looks again at what is on screen (ActionEnded) even when the hide
// or the failure came in a message sent from elsewhere.
constexpr UINT kLookAgain = WM_APP + 2;
// Posted by a form that became iconic (FormMinimized), with its window, and
// taken up once the system's minimise of it is over.
constexpr UINT kFormIconic = WM_APP + 3;

HICON LoadMainIcon(int cx, int cy) {
    auto icon = static_cast<HICON>(
        LoadImageA(GetModuleHandleA(nullptr), kMainIconName, IMAGE_ICON, cx, cy, 0));
    return icon ? icon
                : static_cast<HICON>(LoadImageA(nullptr, IDI_APPLICATION, IMAGE_ICON, 0, 0,
                                                LR_DEFAULTSIZE | LR_SHARED));
}

// The program's icon, loaded once for the process: the class icon of the
// application window and of the forms. A class icon costs nothing more when
// the window is made; setting a window's icon afterwards has the system
// redo its icon work for each size.
const ClassIcons& MainIcons() {
    static const ClassIcons icons{
        LoadMainIcon(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)),
        LoadMainIcon(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON))};
    return icons;
}

} // namespace

std::string TitleFromExecutablePath(const std::string& path) {
    std::string name = ExtractFileName(path);
    const std::size_t dot = name.find('.');
    if (dot != std::string::npos)
        name.resize(dot);
    if (name.size() > 1)
        CharLowerBuffA(name.data() + 1, static_cast<DWORD>(name.size() - 1));
    return name;
}

TApplication::TApplication() : TComponent(nullptr) {
    RegisterStandardClasses();
    title_ = TitleFromExecutablePath(ExecutablePath());
    RegisterWindowClassOnce(kAppClass, 0, nullptr, MainIcons());
    // A zero-size captioned popup: visible, it is the program's one taskbar
    // entry; the forms are owned by it and get none of their own.
    handle_ = CreateWindowExA(0, kAppClass, title_.c_str(),
                              WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 0,
                              nullptr, nullptr, GetModuleHandleA(nullptr), CreationParam(this));
    if (!handle_)
        RaiseLastOSError("CreateWindowEx for the application window");
    // Only now that nothing above can fail: a constructor that raises runs
    // no destructor, which would leave both pointing at freed memory.
    Application = this;
    SetBoxHost(this);
}

HICON TApplication::BigIcon() const noexcept {
    return MainIcons().big;
}

HICON TApplication::SmallIcon() const noexcept {
    return MainIcons().small;
}

TApplication::~TApplication() {
    DestroyComponents();
    if (prepareTimer_)
        KillTimer(nullptr, static_cast<UINT_PTR>(prepareTimer_));
    if (handle_) {
        UnbindHandler(handle_); // the object is going: nothing more reaches it
        DestroyWindow(handle_);
    }
    if (BoxHost() == this)
        SetBoxHost(nullptr);
    if (Application == this)
        Application = nullptr;
}

void TApplication::AddForm(TForm* form) {
    forms_.push_back(form);
    if (!mainForm_)
        mainForm_ = form;
}

void TApplication::FormDestroyed(TForm* form) {
    forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
    if (form->HandleAllocated())
        hiddenByMinimize_.erase(
            std::remove(hiddenByMinimize_.begin(), hiddenByMinimize_.end(), form->Handle()),
            hiddenByMinimize_.end());
    if (mainForm_ == form)
        mainForm_ = nullptr;
    if (lastActive_ == form)
        lastActive_ = nullptr;
}

void TApplication::Run() {
    if (!mainForm_)
        return;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    GetStartupInfoA(&si);
    // The launcher's show command is read here and applied to the main form.
    // The system may also apply it to the process's first ShowWindow, which
    // is the entry's window's (FormVisibilityChanged): whatever the command,
    // that window keeps no size and never stays maximised (EntryPosChanging),
    // so it does no harm there.
    const int show = (si.dwFlags & STARTF_USESHOWWINDOW) ? si.wShowWindow : SW_SHOWNORMAL;
    if (show == SW_SHOWMINNOACTIVE || show == SW_SHOWMINIMIZED || show == SW_MINIMIZE) {
        // A minimised start: the main form is never shown nor activated.
        // The program appears as its minimised entry alone, the program
        // that was active stays so, and the restore shows the main form.
        minimized_ = true;
        mainForm_->HandleNeeded();
        hiddenByMinimize_.assign(1, mainForm_->Handle());
        mainForm_->CountAsShown();
        // Windows' shell lists the entry's window as it turns visible; Wine's
        // looks again at the desktop only when a window is created, destroyed
        // or draws its activation, and nothing here is activated. Told to
        // draw itself inactive, which it is, the window changes nothing on
        // screen and Wine's shell lists it too.
        SendMessageA(handle_, WM_NCACTIVATE, FALSE, 0);
    } else if (show == SW_SHOWNOACTIVATE || show == SW_SHOWNA) {
        // At its place, and the program that was active stays so.
        mainForm_->ShowNoActivate();
        // As for the minimised start: Wine's shell lists the entry once it
        // is told of an activation drawn, and nothing here is activated.
        SendMessageA(handle_, WM_NCACTIVATE, FALSE, 0);
    } else {
        mainForm_->Show();
        if (show == SW_SHOWMAXIMIZED)
            ShowWindow(mainForm_->Handle(), SW_SHOWMAXIMIZED);
    }
    // Messages posted before the quit are still handled, here or in a box's
    // loop that takes the quit.
    while (!quitTaken_)
        ProcessMessage();
}

bool TApplication::ProcessMessage(MessageFilter filter, void* context) {
    PrepareWhileBoxOpen();
    MSG msg;
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
        terminated_ = quitTaken_ = true;
        return false;
    }
    ++dispatching_;
    DispatchOne(msg, filter, context);
    // The outermost message's handling is one action; a box's loop runs
    // inside the action that opened it.
    if (--dispatching_ == 0)
        ActionEnded();
    return true;
}

namespace {

bool ThreadHasForeground() {
    const HWND foreground = GetForegroundWindow();
    return foreground && GetWindowThreadProcessId(foreground, nullptr) == GetCurrentThreadId();
}

// The form whose window is, or holds, `window`, or null.
TForm* RootForm(HWND window) {
    TWinControl* control = TWinControl::FromHandle(GetAncestor(window, GA_ROOT));
    return control ? control->AsForm() : nullptr;
}

} // namespace

void TApplication::DispatchOne(MSG& msg, MessageFilter filter, void* context) {
    if (filter) {
        bool handled = false;
        Guarded([&] { handled = filter(&msg, context); });
        if (handled)
            return;
    }
    if (msg.message == WM_MOUSEWHEEL || msg.message == WM_MOUSEHWHEEL) {
        // The wheel over (or with the focus in) a control that does not
        // scroll by it scrolls the control's form (FormScroll.cpp).
        if (TForm* form = RootForm(msg.hwnd)) {
            bool consumed = false;
            Guarded([&] {
                consumed = form->PreProcessWheel(msg.hwnd, msg.message,
                                                 static_cast<unsigned long long>(msg.wParam));
            });
            if (consumed)
                return;
        }
    }
    if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP || msg.message == WM_CHAR) {
        if (TForm* form = RootForm(msg.hwnd)) {
            bool consumed = false;
            Guarded([&] {
                consumed =
                    form->PreProcessKey(msg.hwnd, msg.message, static_cast<unsigned>(msg.wParam));
            });
            if (consumed)
                return;
        }
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

void TApplication::Terminate() {
    if (terminated_)
        return;
    terminated_ = true;
    PostQuitMessage(0);
}

int TApplication::Shutdown() {
    for (TForm* f : forms_)
        if (f->HandleAllocated())
            ShowWindow(f->Handle(), SW_HIDE);
    ShowWindow(handle_, SW_HIDE);
    // Owned components go last created first: the installer form, then the
    // main form.
    DestroyComponents();
    return 0;
}

bool TApplication::AnyFormVisible() const {
    return std::any_of(forms_.begin(), forms_.end(), [](TForm* f) { return f->Visible(); });
}

void TApplication::FormVisibilityChanged() {
    if (AnyFormVisible()) {
        // A window hidden while iconic keeps that state: it shows restored
        // unless the program is minimised.
        if (!IsWindowVisible(handle_))
            ShowWindow(handle_, minimized_          ? SW_SHOWMINNOACTIVE
                                : IsIconic(handle_) ? SW_SHOWNOACTIVATE
                                                    : SW_SHOWNA);
        lastFormGone_ = false;
    } else if (IsWindowVisible(handle_)) {
        // The entry stays until the action is over: the same action may
        // show another form, and the taskbar must not lose the program
        // meanwhile (see ActionEnded).
        lastFormGone_ = true;
        PostMessageA(handle_, kLookAgain, 0, 0);
    }
}

void TApplication::ActionEnded() {
    if (!lastFormGone_ || AnyFormVisible() || OpenModalWindow())
        return;
    lastFormGone_ = false;
    ShowWindow(handle_, SW_HIDE);
    minimized_ = false;
    hiddenByMinimize_.clear();
    // Nothing of the program is left on screen, and nothing in it would
    // show a window again: end, rather than linger without a window.
    Terminate();
}

void TApplication::FormActivated(TForm* form) {
    lastActive_ = form;
}

bool TApplication::CloseForm(TForm* form) {
    if (form == mainForm_) {
        Terminate();
        return true;
    }
    // With nothing left on screen the program ends once the close is
    // handled (ActionEnded).
    form->Hide();
    return true;
}

bool TApplication::MinimizeFromForm() {
    Minimize();
    return true;
}

void TApplication::Minimize() {
    if (minimized_)
        return;
    HideForMinimize();
    ShowWindow(handle_, SW_MINIMIZE);
}

void TApplication::Restore() {
    if (!minimized_)
        return;
    ShowWindow(handle_, SW_RESTORE);
    // However the entry's window got restored, its new state brings the
    // windows back (WindowStateChanged); a window still iconic stays so.
    WindowStateChanged();
}

void TApplication::HideForMinimize() {
    // Every window of the program on screen goes: the forms, and a box open
    // over them (it comes back with them, and keeps the keyboard).
    hiddenByMinimize_ = WindowsOnScreen();
    for (HWND w : hiddenByMinimize_)
        ShowWindow(w, SW_HIDE);
    minimized_ = true;
}

// The entry's window minimised or restored by any means (our own Minimize,
// the taskbar, a task switcher, another program's ShowWindow): the program
// follows the window's state, not the command that changed it.
void TApplication::WindowStateChanged() {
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
void TApplication::EntryPosChanging(void* pos) {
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

void TApplication::EntryPosChanged() {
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

struct TApplication::PrepareTimer {
    static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        if (Application && Application->prepareTimer_ == id) {
            Application->prepareTimer_ = 0;
            Guarded([] { Application->PrepareForms(); });
        }
    }
};

// A box disables the entry's window with every other window of the program
// while it is open (ModalScope.h): that is what says a box is open, whoever
// opened it. The tick comes once the box's loop has nothing else waiting,
// after the box's painting.
void TApplication::PrepareWhileBoxOpen() {
    if (IsWindowEnabled(handle_)) {
        preparedForBox_ = false;
        return;
    }
    if (preparedForBox_)
        return;
    preparedForBox_ = true;
    const bool anyToMake =
        std::any_of(forms_.begin(), forms_.end(), [](TForm* f) { return !f->HandleAllocated(); });
    if (anyToMake && !prepareTimer_)
        prepareTimer_ = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, &PrepareTimer::Tick);
}

void TApplication::PrepareForms() {
    const std::vector<TForm*> forms = forms_;
    for (TForm* f : forms) {
        if (f->HandleAllocated())
            continue;
        try {
            f->HandleNeeded();
        } catch (...) {
            // Nothing made: the show makes the window again and raises the
            // failure then, in the action that asked for the window. A form
            // left half made goes to the error box now.
            if (f->HandleAllocated())
                throw;
        }
    }
}

void TApplication::FormMinimized(TForm* form) {
    PostMessageA(handle_, kFormIconic, 0, reinterpret_cast<LPARAM>(form->Handle()));
}

// A form made iconic without our minimise (another program's ShowWindow, or
// on Windows Win+Down, Win+M, "minimise all"): an owned window minimised on
// its own would go out of reach, so it is taken as the program's minimise.
void TApplication::FormWentIconic(HWND__* handle) {
    auto it = std::find_if(forms_.begin(), forms_.end(), [handle](TForm* f) {
        return f->HandleAllocated() && f->Handle() == handle;
    });
    if (it == forms_.end() || !IsIconic(handle))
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

std::vector<HWND__*> TApplication::WindowsOnScreen() const {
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

HWND__* TApplication::OpenModalWindow() const {
    // While a box is open every other window of the program is disabled, so
    // the box is the window of ours on screen that is enabled.
    const std::vector<HWND> shown = WindowsOnScreen();
    const auto box =
        std::find_if(shown.begin(), shown.end(), [](HWND w) { return IsWindowEnabled(w); });
    return box == shown.end() ? nullptr : *box;
}

void TApplication::FailureShown() {
    // The failure's action has ended with its box: look again at what it
    // left on screen.
    PostMessageA(handle_, kLookAgain, 0, 0);
}

long long TApplication::HandleMessage(unsigned message, unsigned long long wParam,
                                      long long lParam) {
    const WPARAM wp = static_cast<WPARAM>(wParam);
    const LPARAM lp = static_cast<LPARAM>(lParam);
    switch (message) {
    case WM_SYSCOMMAND:
        switch (wp & 0xFFF0) {
        case SC_CLOSE:
            if (mainForm_)
                CloseForm(mainForm_);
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
        if (mainForm_)
            CloseForm(mainForm_);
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
        EntryPosChanging(reinterpret_cast<WINDOWPOS*>(lp));
        break;
    case WM_WINDOWPOSCHANGED:
        EntryPosChanged();
        break;
    case WM_GETMINMAXINFO: {
        auto* limits = reinterpret_cast<MINMAXINFO*>(lp);
        limits->ptMaxSize = POINT{0, 0};
        limits->ptMaxPosition = POINT{restX_, restY_};
        limits->ptMinTrackSize = POINT{0, 0};
        limits->ptMaxTrackSize = POINT{0, 0};
        return 0;
    }
    case kActivateLast: {
        // Not when a window of ours took the activation meanwhile (a box
        // that closed gives it back itself).
        const HWND active = GetActiveWindow();
        if (minimized_ || (active && active != handle_))
            return 0;
        // The entry's window is disabled while a box is open: the program
        // comes to the front with the box, as the system does for a modal
        // dialog, and the box keeps the keyboard.
        if (!IsWindowEnabled(handle_)) {
            if (HWND box = OpenModalWindow()) {
                SetForegroundWindow(box);
                SetActiveWindow(box);
            }
            return 0;
        }
        TForm* target = lastActive_ && lastActive_->Visible() ? lastActive_ : nullptr;
        if (!target)
            for (TForm* f : forms_)
                if (f->Visible()) {
                    target = f;
                    break;
                }
        if (target && IsWindowEnabled(target->Handle()))
            target->BringToFront();
        return 0;
    }
    case kFormIconic:
        FormWentIconic(reinterpret_cast<HWND>(lParam));
        return 0;
    case kLookAgain:
        return 0; // its handling's end is what counts (ProcessMessage)
    case WM_QUERYENDSESSION:
        return TRUE; // never object to a log-off or shutdown
    case WM_ENDSESSION:
        if (wp)
            Terminate();
        return 0;
    default:
        break;
    }
    return DefWindowProcA(handle_, message, wp, lp);
}
