#include "ui/Application.h"

#include "runtime/Paths.h"
#include "ui/Form.h"
#include "ui/StandardClasses.h"
#include "ui/FailureBoundary.h"
#include "ui/WindowClass.h"

#include <algorithm>
#include <utility>

TApplication* Application = nullptr;

namespace {

HICON LoadMainIcon(int cx, int cy) {
    auto icon = static_cast<HICON>(
        LoadImageA(GetModuleHandleA(nullptr), kMainIconName, IMAGE_ICON, cx, cy, 0));
    return icon ? icon
                : static_cast<HICON>(LoadImageA(nullptr, IDI_APPLICATION, IMAGE_ICON, 0, 0,
                                                LR_DEFAULTSIZE | LR_SHARED));
}

// The program's icon, loaded once for the process: the class icon of the
// entry's window and of the forms (GiveIcons). A class icon costs nothing
// more when the window is made; setting a window's icon afterwards has the
// system redo its icon work for each size.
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

TApplication::TApplication()
    : TComponent(nullptr), title_(TitleFromExecutablePath(ExecutablePath())),
      entry_(*this, title_, MainIcons().big, MainIcons().small) {
    RegisterStandardClasses();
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

// The forms go before the entry's window that owns theirs (entry_ goes after
// this body).
TApplication::~TApplication() {
    DestroyComponents();
    if (prepareTimer_)
        KillTimer(nullptr, static_cast<UINT_PTR>(prepareTimer_));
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
    entry_.FormDestroyed(form);
    if (mainForm_ == form)
        mainForm_ = nullptr;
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
    // that window keeps no size and never stays maximised (TaskbarEntry.cpp),
    // so it does no harm there.
    ShowMainForm((si.dwFlags & STARTF_USESHOWWINDOW) ? si.wShowWindow : SW_SHOWNORMAL);
    // Messages posted before the quit are still handled, here or in a box's
    // loop that takes the quit.
    while (!quitTaken_)
        ProcessMessage();
}

void TApplication::ShowMainForm(int show) {
    if (!mainForm_)
        return;
    if (show == SW_SHOWMINNOACTIVE || show == SW_SHOWMINIMIZED || show == SW_MINIMIZE) {
        // A minimised start: the main form is never shown nor activated.
        // The program appears as its minimised entry alone, the program
        // that was active stays so, and the restore shows the main form.
        mainForm_->HandleNeeded();
        entry_.StartMinimized(mainForm_->Handle());
        mainForm_->CountAsShown();
        entry_.ListWithoutActivation();
    } else if (show == SW_SHOWNOACTIVATE || show == SW_SHOWNA) {
        // At its place, and the program that was active stays so.
        mainForm_->ShowNoActivate();
        entry_.ListWithoutActivation();
    } else {
        mainForm_->Show();
        if (show == SW_SHOWMAXIMIZED)
            ShowWindow(mainForm_->Handle(), SW_SHOWMAXIMIZED);
    }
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
    entry_.Hide();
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
        entry_.Show();
        lastFormGone_ = false;
    } else if (entry_.Visible()) {
        // The entry stays until the action is over: the same action may
        // show another form, and the taskbar must not lose the program
        // meanwhile (see ActionEnded).
        lastFormGone_ = true;
        entry_.PostLookAgain();
    }
}

void TApplication::ActionEnded() {
    if (!lastFormGone_ || AnyFormVisible() || entry_.OpenModalWindow())
        return;
    lastFormGone_ = false;
    entry_.Hide();
    // Nothing of the program is left on screen, and nothing in it would
    // show a window again: end, rather than linger without a window.
    Terminate();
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

void TApplication::EntryClosed() {
    if (mainForm_)
        CloseForm(mainForm_);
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
    if (IsWindowEnabled(entry_.Handle())) {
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

void TApplication::FailureShown() {
    // The failure's action has ended with its box: look again at what it
    // left on screen.
    entry_.PostLookAgain();
}
