#include "ui/ErrorBox.h"

#include "runtime/Exception.h"
#include "runtime/Format.h"
#include "runtime/Paths.h"
#include "ui/Application.h"
#include "ui/BoxText.h"
#include "ui/ModalScope.h"
#include "ui/FailureBoundary.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <type_traits>

namespace {

// The error box goes where the user looks: centred on the work area of the
// monitor that holds (most of) the window that was active, and wholly inside
// that work area. The system documents no place for its message box, so the
// box is moved on its activation, when it is made and laid out but not yet
// drawn, by a thread hook that lives as long as the box. The owner window
// stays as and where it is.
class BoxPlacement {
  public:
    explicit BoxPlacement(HWND owner) : previous_(current_) {
        HWND active = GetActiveWindow();
        if (!active || active == owner)
            active = owner ? GetLastActivePopup(owner) : nullptr; // the owner when none was
        // A minimised window counts with the place it had before.
        monitor_ = MonitorFromWindow(active, MONITOR_DEFAULTTONEAREST);
        hook_ = SetWindowsHookExA(WH_CBT, &BoxPlacement::Hook, nullptr, GetCurrentThreadId());
        current_ = this;
    }
    ~BoxPlacement() {
        if (hook_)
            UnhookWindowsHookEx(hook_);
        current_ = previous_;
    }
    BoxPlacement(const BoxPlacement&) = delete;
    BoxPlacement& operator=(const BoxPlacement&) = delete;

    // The monitor the box goes on.
    HMONITOR Monitor() const noexcept { return monitor_; }

  private:
    static LRESULT CALLBACK Hook(int code, WPARAM wp, LPARAM lp) {
        if (code == HCBT_ACTIVATE && current_ && !current_->placed_)
            current_->Place(reinterpret_cast<HWND>(wp));
        return CallNextHookEx(nullptr, code, wp, lp);
    }

    void Place(HWND box) {
        char kind[16] = {};
        GetClassNameA(box, kind, sizeof kind);
        if (lstrcmpA(kind, "#32770") != 0)
            return; // not the message box's dialog
        placed_ = true;
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        RECT frame{};
        if (!GetMonitorInfoA(monitor_, &monitor) || !GetWindowRect(box, &frame))
            return;
        const RECT& work = monitor.rcWork;
        const auto centred = [](LONG from, LONG to, LONG size) {
            // Inside the work area; a box larger than it keeps its start in view.
            return std::max(from, std::min(from + (to - from - size) / 2, to - size));
        };
        const LONG w = frame.right - frame.left, h = frame.bottom - frame.top;
        SetWindowPos(box, nullptr, centred(work.left, work.right, w),
                     centred(work.top, work.bottom, h), 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE);
    }

    // The placement of the innermost error box open on this thread (an error
    // box's loop can show another).
    static thread_local BoxPlacement* current_;
    BoxPlacement* const previous_;
    HMONITOR monitor_ = nullptr;
    HHOOK hook_ = nullptr;
    bool placed_ = false;
};

thread_local BoxPlacement* BoxPlacement::current_ = nullptr;

std::string StartupFailureText(const std::exception& e) {
    std::string module;
    try {
        module = ExtractFileName(ExecutablePath());
    } catch (...) {
        // The box says the rest all the same.
    }
    std::string kind = "Exception", message = e.what();
    const void* where = nullptr;
    if (auto* ex = dynamic_cast<const Exception*>(&e)) {
        kind = ex->ClassName();
        message = ex->Message();
        where = ex->Address();
    }
    const auto base = reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr));
    const auto at = reinterpret_cast<std::uintptr_t>(where);
    char offset[32];
    std::snprintf(offset, sizeof offset, "%08llX",
                  static_cast<unsigned long long>(at >= base ? at - base : at));
    return Format("Exception %s in module %s at %s.\n%s",
                  {kind, module, offset, ErrorBoxText(message)});
}

// One period after a message that ends in a character above the period (a
// letter or a digit, say), in either kind of string.
template <class Char> std::basic_string<Char> WithPeriod(const std::basic_string<Char>& message) {
    using Unit = std::make_unsigned_t<Char>;
    if (!message.empty() && static_cast<Unit>(message.back()) > Unit('.'))
        return message + Char('.');
    return message;
}

} // namespace

std::string ErrorBoxText(const std::string& message) {
    return WithPeriod(message);
}

std::wstring ErrorBoxText(const std::wstring& message) {
    return WithPeriod(message);
}

void ShowErrorBox(const std::string& message) {
    ShowErrorBox(WideText(message));
}

// In UTF-16, so that a name as typed shows as typed.
void ShowErrorBox(const std::wstring& message) {
    ReleaseCapture();
    const std::wstring text = ErrorBoxText(message);
    const std::wstring title = WideText(Application ? Application->Title() : std::string());
    HWND owner = Application ? static_cast<HWND>(Application->Handle()) : nullptr;
    const BoxPlacement placement(owner);
    ModalScope scope(owner, owner);
    // Lines broken inside words too long for the system box, so that it stays
    // on the screen it opens on; the message itself is what it was.
    MessageBoxW(owner, SystemBoxText(text, placement.Monitor()).c_str(), title.c_str(),
                MB_OK | MB_ICONERROR);
    scope.Release();
    scope.RestoreFocus();
}

std::string FailureText(const std::exception* e) {
    if (auto* ex = dynamic_cast<const Exception*>(e))
        return ex->Message();
    if (dynamic_cast<const std::bad_alloc*>(e))
        return "Out of memory";
    return e ? e->what() : std::string();
}

std::wstring FailureWideText(const std::exception* e) {
    if (auto* ex = dynamic_cast<const Exception*>(e))
        return ex->WideMessage();
    return WideText(FailureText(e));
}

void ShowFailureInErrorBox(const std::exception* e) noexcept {
    try {
        ShowErrorBox(FailureWideText(e));
        if (Application)
            Application->FailureShown();
    } catch (...) {
        // Nothing more can be done about a failure while showing a failure.
    }
}

void ShowStartupFailure(const std::exception& e) noexcept {
    const char* const caption = "Application Error";
    const UINT style = MB_OK | MB_ICONERROR | MB_TASKMODAL;
    try {
        MessageBoxA(nullptr, StartupFailureText(e).c_str(), caption, style);
    } catch (...) {
        // No memory left for the text: the box says that much.
        MessageBoxA(nullptr, "The program failed to start.", caption, style);
    }
}
